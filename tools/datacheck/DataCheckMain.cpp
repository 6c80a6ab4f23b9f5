// datacheck: checks the sample data of a run folder.
//
//   datacheck [--assets <assets.xml>] [--only <check>] <run folder>
//
// Prints one line per problem ("<check>: <problem>") and a summary; the exit status is 0 when there is
// no problem, 1 otherwise, 2 on a usage error.

#include "tools/datacheck/DataCheck.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    datacheck::CheckContext ctx;
    std::string only;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            ctx.assetsPath = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (ctx.runDir.empty() && !a.empty() && a[0] != '-') {
            ctx.runDir = a;
        } else {
            ctx.runDir.clear();
            break;
        }
    }
    if (ctx.runDir.empty()) {
        std::fprintf(stderr, "usage: datacheck [--assets <assets.xml>] [--only <check>] <run folder>\n");
        return 2;
    }
    int32_t ran = 0;
    size_t total = 0;
    for (const datacheck::Check& check : datacheck::AllChecks()) {
        if (!only.empty() && only != check.name) continue;
        ran++;
        ctx.problems.clear();
        check.run(ctx);
        for (const std::string& p : ctx.problems) std::printf("%s: %s\n", check.name, p.c_str());
        total += ctx.problems.size();
    }
    std::printf("sample data check: %d checks, %zu problems\n", ran, total);
    return total == 0 ? 0 : 1;
}
