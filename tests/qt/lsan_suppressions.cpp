// Leaks that belong to the system's libraries, not to this program: fontconfig keeps a few
// blocks of its configuration for the life of the process. Read by LeakSanitizer at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
