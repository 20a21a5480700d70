/*
 * Implements the recording preview. Each override appends its name to calls_ under the mutex;
 * Toggle, Close and InitButton also change the enabled flag or keep the button. The query methods
 * read under the same lock, so a test thread may read while a plug-in thread makes calls.
 */
#include "recording_preview.h"

#include <algorithm>

namespace fh {

void RecordingPreview::record(const char* call) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(call);
}

// record takes and releases the lock itself, so the flag is read under a second lock and the two
// steps are not one atomic action.
bool RecordingPreview::isPreviewEnabled() {
    record("isPreviewEnabled");
    std::lock_guard lock(mutex_);
    return enabled_;
}

void RecordingPreview::Toggle(HWND) {
    record("Toggle");
    std::lock_guard lock(mutex_);
    enabled_ = !enabled_;
}

void RecordingPreview::InitButton(HWND button) {
    record("InitButton");
    std::lock_guard lock(mutex_);
    button_ = button;
}

// Close switches the preview off rather than toggling it.
void RecordingPreview::Close() {
    record("Close");
    std::lock_guard lock(mutex_);
    enabled_ = false;
}

// Returns a copy, so the caller holds no lock while using it.
std::vector<std::string> RecordingPreview::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int RecordingPreview::count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

void RecordingPreview::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool RecordingPreview::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

HWND RecordingPreview::button() const {
    std::lock_guard lock(mutex_);
    return button_;
}

} // namespace fh
