// veldramor-cli: the analysis and the battles without windows.
#include "CliCommon.h"

int main(int argc, char** argv) {
    return veldramor::cli::CliMain(argc, argv);
}
