#include <gtest/gtest.h>

#include <X11/Xlib.h>

// Tests send shortcuts from several threads at once, each over its own connection. Xlib is only safe for that
// after XInitThreads, called before any other Xlib call, as the program's own main does.
int main(int argc, char** argv) {
    XInitThreads();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
