/////////////////////////////////////////////////////////////////////////////
// Name:        tests/measure/GuiTestMain.cpp
// Purpose:     GoogleTest entry point with a GTK wxApp for the grid tests
/////////////////////////////////////////////////////////////////////////////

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

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Discovery lists the tests on a machine without a display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp); // else wxEntryStart makes a console app without GTK
    wxSetAssertHandler(&GTestAssertHandler);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    // The GUI log target would open a modal box on the next idle event.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
