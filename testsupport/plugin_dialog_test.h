// A test fixture for a plug-in's dialog (Windows builds): the plug-in loaded, one new instance,
// and open(), which runs the dialog through configProc as the host would while `drive` works
// its controls from another thread.
#pragma once

#include "dialog_driver.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testing_support {

template <class Record> class PluginDialogTest : public ::testing::Test {
  protected:
    PluginDialogTest(const char* plugin_file, const wchar_t* caption)
        : module_(plugin_path(plugin_file)), caption_(caption) {}

    Record* record() { return instance_.template record<Record>(); }

    // The dialog's result; fails the test when the dialog never appeared.
    int open(const std::function<void(HWND)>& drive) {
        bool found = false;
        int result = drive_modal_dialog(
            caption_, [&] { return instance_.configure(nullptr); }, drive, &found);
        EXPECT_TRUE(found) << "the dialog did not appear";
        return result;
    }

    fh::PluginModule module_;
    fh::FilterInstance instance_{module_};
    std::wstring caption_;
};

} // namespace testing_support
