// LeakSanitizer (sanitizer builds): memory that libraries outside the project never give back.
// Graphviz measures labels through pango, which caches font maps and fontconfig patterns (with a
// thread of its own) for the life of the process; Graphviz leaks the list of engines it names in
// the message for an unknown layout engine, and its dot engine the virtual edges it makes for
// comments that go both ways (allocated through gmalloc, which is as far as the fast unwinder
// sees into the library). The sanitizer runtime asks for this list by the function's name.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgvplugin_pango.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:gvplugin_list\n"
           "leak:gmalloc\n";
}
