// Fuzz target for the texts that choose what an import counts: every date reading of the input,
// and the input as an alias file (read, written back, read again to the same table).
#include "import/Aliases.h"
#include "import/Dates.h"
#include "import/Import.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace veldramor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)import::ParseMailDate(text);
    (void)import::ParseIsoDate(text);
    (void)import::ParseDatDate(text);
    (void)import::ParseCsvDate(text);
    try {
        const AliasTable table = AliasTable::Parse(text);
        if (!(AliasTable::Parse(table.Text()) == table)) {
            std::abort();
        }
    } catch (const ImportError&) {
    }
    return 0;
}
