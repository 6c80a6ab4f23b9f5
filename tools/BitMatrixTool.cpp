// mkbitmatrix: writes the hit masks file of the game's pictures.
//
//   mkbitmatrix -o OUT.xml [--root DIR] [--manifest MANIFEST.xml] [ID=FILE.png[:COLSxROWS[:TOTAL]]]...
//
// With --manifest every image marked hitmask="1" is masked, its file found under --root (the folder that
// holds "res/"). Further pictures may be named on the command line.

#include "tools/BitMatrixMaker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: mkbitmatrix -o OUT.xml [--root DIR] [--manifest MANIFEST.xml] "
                         "[ID=FILE.png[:COLSxROWS[:TOTAL]]]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace bitmatrix_maker;
    std::string outPath;
    std::string root;
    std::string manifest;
    std::vector<MaskPicture> pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-o" || arg == "--root" || arg == "--manifest") && i + 1 < argc) {
            std::string& target = arg == "-o" ? outPath : arg == "--root" ? root : manifest;
            target = argv[++i];
            continue;
        }
        MaskPicture picture;
        if (!ParsePictureArgument(arg, picture)) {
            std::fprintf(stderr, "mkbitmatrix: bad argument '%s'\n", arg.c_str());
            return Usage();
        }
        pictures.push_back(picture);
    }
    if (outPath.empty()) return Usage();
    std::string error;
    if (!manifest.empty()) {
        std::vector<MaskPicture> fromManifest;
        const std::string manifestPath = root.empty() || manifest[0] == '/' ? manifest : root + "/" + manifest;
        if (!ReadManifest(manifestPath, root, fromManifest, error)) {
            std::fprintf(stderr, "mkbitmatrix: %s\n", error.c_str());
            return 1;
        }
        pictures.insert(pictures.begin(), fromManifest.begin(), fromManifest.end());
    }
    if (!WriteBitMatrixFile(pictures, outPath, error)) {
        std::fprintf(stderr, "mkbitmatrix: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkbitmatrix: %zu pictures written to %s\n", pictures.size(), outPath.c_str());
    return 0;
}
