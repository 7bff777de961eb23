/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/wx_test_main.cpp
// Purpose:     GoogleTest main for tests that need a running wxWidgets GUI
/////////////////////////////////////////////////////////////////////////////

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{

void GTestAssertHandler(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assert in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

/// Under scripts/test each GUI test process gets an X display of its own from CTest's
/// resource allocation ("display" resources, id = display number): focus, clipboard and
/// window stacking of one test never reach another running beside it.
void UseAllocatedDisplay()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* group = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    if (!count || !group)
        return;
    const std::string_view text(group);
    const std::size_t id = text.find("id:");
    if (id == std::string_view::npos)
        return;
    const std::string_view rest = text.substr(id + 3);
    const std::string display = ":" + std::string(rest.substr(0, rest.find(',')));
    setenv("DISPLAY", display.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Discovery lists the tests on a machine without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    UseAllocatedDisplay();
    wxSetAssertHandler(&GTestAssertHandler);
    wxApp::SetInstance(new wxApp);                 // else wxEntryStart makes a console app without GTK
    const bool started = wxEntryStart(argc, argv); // deletes the app when it fails
    if (!started)
    {
        std::fprintf(stderr, "cannot open the display \"%s\"\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    wxTheApp->CallOnInit();
    // The GUI log target would open a modal box on the next idle event.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
