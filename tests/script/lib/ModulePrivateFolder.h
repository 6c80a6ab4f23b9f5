#pragma once
// Test helper: makes a fresh folder and works in it for the helper's lifetime, then goes back and removes
// the folder with everything in it. Script files are read relative to the working folder, and the test
// processes of one executable share theirs, so each test writes its files in a folder of its own.

#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace tptest {

class PrivateFolder {
public:
    PrivateFolder()
    {
        char previous[PATH_MAX];
        if (getcwd(previous, sizeof previous)) mPrevious = previous;
        char name[] = "scripttest-XXXXXX";
        if (mkdtemp(name)) {
            mFolder = mPrevious + "/" + name;
            if (chdir(mFolder.c_str()) != 0) mFolder.clear();
        }
    }
    ~PrivateFolder()
    {
        if (mFolder.empty()) return;
        if (chdir(mPrevious.c_str()) == 0) nftw(mFolder.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

private:
    static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

    std::string mPrevious;
    std::string mFolder;
};

}  // namespace tptest
