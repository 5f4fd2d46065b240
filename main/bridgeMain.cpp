// The bridge executable: started by the plug-in with a session name, it will host bridged
// plug-ins. The session protocol is not built yet.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <session name>\n", argv[0]);
        return 2;
    }
    std::fprintf(stderr, "Gridwell.bridge: bridged plug-ins are not built yet (session %s)\n", argv[1]);
    return 1;
}
