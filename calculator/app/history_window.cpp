/*
 * Builds the version-history text from a fixed table, newest version first, and shows it in a
 * borderless, multi-line, read-only edit box that fills a modal window.
 */
#include "history_window.h"

#include <initializer_list>

namespace ratewise {

namespace {

// One version label with its changes, each printed as a line of its own.
struct Entry {
    const wchar_t* version;
    std::initializer_list<const wchar_t*> changes;
};

const Entry kHistory[] = {
    {L"3.2.3",
     {L"оптимизирован алгоритм конвертера", L"добавлены единицы измерения информации: Тбит, Тбайт",
      L"добавлена ссылка на X Codec Pack"}},
    {L"3.2.2", {L"добавлена прокрутка вкладки \"Кодеки\" колёсиком мыши"}},
    {L"3.2.1", {L"добавлено сохранение результатов расчёта в текстовый файл"}},
    {L"3.2", {L"добавлен конвертер формата времени", L"переработан алгоритм расчёта битрейта"}},
    {L"3.1",
     {L"расчёт выполняется автоматически при изменении любого значения",
      L"добавлен расчёт оптимального разрешения", L"добавлен расчёт размеров видео и аудио треков",
      L"добавлено определение размера аудио файла", L"добавлена вкладка \"Кодеки\""}},
    {L"3.0:",
     {L"программа полностью переписана", L"добавлены предустановки размера конечного файла"}},
    {L"2.0 Final:", {L"добавлен конвертер размеров файлов"}},
    {L"2.0b1:", {L"добавлен калькулятор аспекта"}},
    {L"1.0b2:", {L"исправлены найденные ошибки"}},
    {L"1.0b1:", {L"первый выпуск программы"}},
};

} // namespace

std::wstring HistoryText() {
    // 136 dashes followed by CR LF. A multi-line edit box breaks lines at CR LF, so every line
    // ends with both.
    const std::wstring separator = std::wstring(136, L'-') + L"\r\n";
    std::wstring text = separator;
    for (const Entry& entry : kHistory) {
        text += std::wstring(L"Версия ") + entry.version + L"\r\n";
        for (const wchar_t* change : entry.changes)
            text += std::wstring(L"- ") + change + L";\r\n";
        text += separator;
    }
    return text;
}

HistoryWindow::HistoryWindow(winui::Form& owner)
    : winui::Form(L"История программы...", 232, 158, 438, 352, winui::FormStyle{false, false},
                  &owner) {
    set_background(COLOR_WINDOW);
    winui::EditStyle style;
    style.multi_line = true;
    style.read_only = true;
    style.border = false;
    // The box is given the same size as the window and shows the whole history text.
    HistoryBox = &add<winui::Edit>(HistoryText(), 0, 0, 438, 352, style);
    HistoryBox->set_background(COLOR_WINDOW);
    HistoryBox->set_font(winui::Font{L"arial", 13, false, false});
    centre_on_screen();
}

} // namespace ratewise
