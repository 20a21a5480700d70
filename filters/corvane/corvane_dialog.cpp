// The settings dialog of the spatial denoiser (Windows builds): the seven settings, the device
// in use and its memory and the measured frame rate (both again once a second), and the host's
// preview with Apply.
#include "corvane_record.h"
#include "corvane_resource.h"
#include "corvane_settings.h"
#include "dialog_util.h"
#include "plugin_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The timer that refreshes the frame rate and the device, every 1000 ms.
constexpr UINT_PTR kRateTimer = 1;
constexpr UINT kRateInterval = 1000;

// The controls of one method's row: they are enabled only while that method's radio button is
// checked.
const int kKnnRow[] = {IDC_KNN_NOISE_LABEL, IDC_KNN_NOISE, IDC_KNN_NOISE_RANGE,
                       IDC_KNN_BLEND_LABEL, IDC_KNN_BLEND, IDC_KNN_BLEND_RANGE};
const int kQnlmRow[] = {IDC_QNLM_NOISE_LABEL, IDC_QNLM_NOISE, IDC_QNLM_NOISE_RANGE,
                        IDC_QNLM_BLEND_LABEL, IDC_QNLM_BLEND, IDC_QNLM_BLEND_RANGE};

// Reads back the pointer that init_dialog stored, so it and record_of are valid only from
// WM_INITDIALOG on.
FilterActivation* activation_of(HWND dlg) {
    return vdf::dialog_instance<FilterActivation>(dlg);
}
CorvaneRecord* record_of(HWND dlg) {
    return static_cast<CorvaneRecord*>(activation_of(dlg)->filter_data);
}

bool checked(HWND dlg, int id) {
    return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}

void enable_row(HWND dlg, const int (&row)[6], bool enable) {
    for (int id : row)
        EnableWindow(GetDlgItem(dlg, id), enable ? TRUE : FALSE);
}

void show_method_rows(HWND dlg) {
    enable_row(dlg, kKnnRow, checked(dlg, IDC_METHOD_KNN));
    enable_row(dlg, kQnlmRow, checked(dlg, IDC_METHOD_QNLM));
}

void show_invert(HWND dlg) {
    EnableWindow(GetDlgItem(dlg, IDC_INVERT_FIELDS), checked(dlg, IDC_PRESERVE_INTERLACE));
}

// Two decimals, e.g. 0.5 shows as "0.50".
void show_level(HWND dlg, int id, float value) {
    char text[12];
    vdf::format_text(text, sizeof text, "%1.2f", static_cast<double>(value));
    SetDlgItemTextA(dlg, id, text);
}

// The field's text (at most 11 characters) as a decimal number, 0 when it is none, limited to
// 0 … 1.
float read_level(HWND dlg, int id) {
    char text[12] = {};
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return corvane::dialog_level(static_cast<float>(std::strtod(text, nullptr)));
}

// Writes straight into the instance record; only Apply and OK call it. Cancel ends the dialog
// without undoing values an earlier Apply wrote.
void read_settings(HWND dlg) {
    CorvaneRecord* r = record_of(dlg);
    // Method 0 only when KNN is checked; any other state, including no radio button checked, gives
    // 1.
    r->method = checked(dlg, IDC_METHOD_KNN) ? 0 : 1;
    r->preserve_interlace = checked(dlg, IDC_PRESERVE_INTERLACE) ? 1 : 0;
    r->invert_fields = checked(dlg, IDC_INVERT_FIELDS) ? 1 : 0;
    r->knn_noise_level = read_level(dlg, IDC_KNN_NOISE);
    r->knn_blend = read_level(dlg, IDC_KNN_BLEND);
    r->qnlm_noise_level = read_level(dlg, IDC_QNLM_NOISE);
    r->qnlm_blend = read_level(dlg, IDC_QNLM_BLEND);
}

// The device that runs the filter: a run that had to leave its graphics processor for the CPU
// device changes it, so the timer shows it again.
void show_device(HWND dlg, const CorvaneRecord* r) {
    // The buffer has the size of device_name, and strncmp is bounded by it. The text is replaced
    // only when the name changed, while the memory is set on every call.
    char shown[sizeof r->device_name] = {};
    GetDlgItemTextA(dlg, IDC_DEVICE_NAME, shown, sizeof shown);
    if (std::strncmp(shown, r->device_name, sizeof shown) != 0)
        SetDlgItemTextA(dlg, IDC_DEVICE_NAME, r->device_name);
    vdf::set_item_int(dlg, IDC_DEVICE_MEMORY, r->device_memory);
}

void init_dialog(HWND dlg, FilterActivation* fa) {
    // Must come first: record_of and activation_of, used by every later step and message, read
    // this stored pointer.
    vdf::dialog_store_instance(dlg, reinterpret_cast<LPARAM>(fa));
    const CorvaneRecord* r = static_cast<const CorvaneRecord*>(fa->filter_data);
    CheckDlgButton(dlg, IDC_METHOD_KNN, r->method == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_METHOD_QNLM, r->method == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_PRESERVE_INTERLACE,
                   r->preserve_interlace ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_INVERT_FIELDS, r->invert_fields ? BST_CHECKED : BST_UNCHECKED);
    show_level(dlg, IDC_KNN_NOISE, r->knn_noise_level);
    show_level(dlg, IDC_KNN_BLEND, r->knn_blend);
    show_level(dlg, IDC_QNLM_NOISE, r->qnlm_noise_level);
    show_level(dlg, IDC_QNLM_BLEND, r->qnlm_blend);
    show_device(dlg, r);
    show_method_rows(dlg);
    show_invert(dlg);
    // Runs until WM_DESTROY kills it.
    SetTimer(dlg, kRateTimer, kRateInterval, nullptr);
    // Only when the host provides a preview interface; otherwise the preview button is left as it
    // is.
    if (fa->ifp) fa->ifp->InitButton(GetDlgItem(dlg, IDC_SHOW_PREVIEW));
}

INT_PTR CALLBACK corvane_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        init_dialog(dlg, reinterpret_cast<FilterActivation*>(lparam));
        return TRUE;
    case WM_TIMER:
        if (wparam == kRateTimer) {
            // Shows the rate that the running instance keeps in the record.
            vdf::set_item_int(dlg, IDC_FRAMES_PER_SECOND, record_of(dlg)->frames_per_second);
            show_device(dlg, record_of(dlg));
        }
        // Other timer ids are also reported as handled.
        return TRUE;
    case WM_DESTROY:
        KillTimer(dlg, kRateTimer);
        // FALSE leaves the rest of the destruction to the default handling.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_METHOD_KNN:
        case IDC_METHOD_QNLM:
            show_method_rows(dlg);
            return TRUE;
        case IDC_PRESERVE_INTERLACE:
            show_invert(dlg);
            return TRUE;
        case IDC_SHOW_PREVIEW: {
            IFilterPreview* preview = activation_of(dlg)->ifp;
            if (preview) {
                preview->Toggle(dlg);
                // Apply is enabled only while the preview is shown.
                EnableWindow(GetDlgItem(dlg, IDC_APPLY),
                             preview->isPreviewEnabled() ? TRUE : FALSE);
            }
            return TRUE;
        }
        case IDC_APPLY: {
            read_settings(dlg);
            IFilterPreview* preview = activation_of(dlg)->ifp;
            // Recomputes the previewed frame with the settings just read.
            if (preview) preview->RedoFrame();
            return TRUE;
        }
        case IDOK:
            read_settings(dlg);
            // 0 marks OK to the caller, 1 (below) Cancel.
            EndDialog(dlg, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 1);
            return TRUE;
        }
        // Commands not listed fall through to FALSE, i.e. not handled.
        break;
    }
    return FALSE;
}

} // namespace

// OK ends the dialog with 0 and Cancel with 1; any result other than 0 is passed on as 1.
int corvane_config_dialog(FilterActivation* fa, HWND parent) {
    INT_PTR result =
        vdf::run_dialog(fa, parent, IDD_CORVANE, corvane_dialog_proc, reinterpret_cast<LPARAM>(fa));
    // A dialog that could not be opened changed nothing: the host sees a cancel.
    return result == 0 ? 0 : 1;
}
