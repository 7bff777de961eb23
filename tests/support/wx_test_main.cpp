/////////////////////////////////////////////////////////////////////////////
// Name:        tests/support/wx_test_main.cpp
// Purpose:     GoogleTest main for tests that need a running wxWidgets GUI
/////////////////////////////////////////////////////////////////////////////

#include <cstdio>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{
// A failed wx assertion becomes a test failure instead of a blocking dialog.
void GTestAssertHandler(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_str() << ": " << cond.utf8_str()
                                          << " " << msg.utf8_str();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing needs no display (test discovery may run without one).
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp);
    wxSetAssertHandler(&GTestAssertHandler);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot initialise the GUI (is DISPLAY set?)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    // Log messages go to stderr, never to a modal log window.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
