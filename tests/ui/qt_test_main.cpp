// The window tests run in one QApplication on Qt's offscreen platform: no display needed.
// What the window keeps in the user's config directory (its place on the screen) goes to a
// scratch directory that is removed at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string config = (std::filesystem::temp_directory_path() / "kaskom-ui-XXXXXX").string();
    if (::mkdtemp(config.data()) == nullptr) return 1;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int code = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName("kaskom");
        QCoreApplication::setApplicationName("kaskom-gui");
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(config);
    return code;
}
