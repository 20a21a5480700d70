// The host's preview object as our filter host provides it: it shows nothing and records every
// call a plug-in makes, so dialog tests can check them.
#pragma once

#include "vdf.h"

#include <mutex>
#include <string>
#include <vector>

namespace fh {

class RecordingPreview final : public IFilterPreview {
  public:
    void SetButtonCallback(FilterPreviewButtonCallback, void*) override {
        record("SetButtonCallback");
    }
    void SetSampleCallback(FilterPreviewSampleCallback, void*) override {
        record("SetSampleCallback");
    }
    bool isPreviewEnabled() override;
    void Toggle(HWND) override;
    void Display(HWND, bool) override { record("Display"); }
    void RedoFrame() override { record("RedoFrame"); }
    void RedoSystem() override { record("RedoSystem"); }
    void UndoSystem() override { record("UndoSystem"); }
    void InitButton(HWND button) override;
    void Close() override;
    bool SampleCurrentFrame() override {
        record("SampleCurrentFrame");
        return false;
    }
    std::int32_t SampleFrames() override {
        record("SampleFrames");
        return 0;
    }

    std::vector<std::string> calls() const;
    int count(const std::string& call) const;
    void clear();
    bool enabled() const;
    HWND button() const;

  private:
    void record(const char* call);
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    bool enabled_ = false;
    HWND button_ = nullptr;
};

} // namespace fh
