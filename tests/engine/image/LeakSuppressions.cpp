// libpgf 7.21 leaks 512 bytes per channel of every picture it opens (inside CPGFImage::Open and
// CPGFImage::SetHeader). The leak is the library's; the sanitizer is told to ignore it.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpgf.so\n";
}
