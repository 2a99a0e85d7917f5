#include "nativesavedialog.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <windows.h>

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {

namespace {

// Holds one reference to a COM object and releases it when it goes.
template <class T> class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (m_object)
            m_object->Release();
    }
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;

    void **out() { return reinterpret_cast<void **>(&m_object); }
    T *operator->() const { return m_object; }
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object = nullptr;
};

// Balances a CoInitializeEx that succeeded, as COM asks of every call.
class ComApartment {
public:
    ComApartment()
        : m_entered(
              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {
    }
    ~ComApartment()
    {
        if (m_entered)
            CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_entered;
};

constexpr DWORD kCheckId = 1;

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Started from a shortcut, the Start menu's say, a dialog with no file chosen yet opens in
// the user's own Pictures folder: a shortcut for every account cannot name it, and the
// folder it starts the program in is the program's own.
std::wstring shortcutStartFolder()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_TITLEISLINKNAME))
        return {};
    PWSTR pictures = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &pictures)))
        folder = pictures;
    CoTaskMemFree(pictures);
    return folder;
}

HWND ownerWindow(const NativeSaveRequest &request)
{
    return request.owner ? reinterpret_cast<HWND>(request.owner->window()->winId()) : nullptr;
}

// The common item dialog, which can hold a check box; Windows shows the same dialog for
// GetSaveFileNameW.
NativeSaveOutcome showItemDialog(NativeSaveRequest &request, QString &path)
{
    // Qt's windows platform has already made the thread an apartment, for drag and drop;
    // this only counts it once more.
    const ComApartment apartment;
    ComRef<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileSaveDialog, dialog.out())))
        return NativeSaveOutcome::Unavailable;

    // A chosen file is replaced without a question. Nor does the dialog add the file to the
    // user's recent items, a file of its own the program would leave behind.
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        return NativeSaveOutcome::Unavailable;
    options &= ~FILEOPENDIALOGOPTIONS(FOS_OVERWRITEPROMPT);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_DONTADDTORECENT;
    if (FAILED(dialog->SetOptions(options)))
        return NativeSaveOutcome::Unavailable;

    // No default extension is set, so a name typed without one comes back as typed.
    std::vector<std::wstring> texts;
    texts.reserve(request.fileTypes.size() * 2);
    for (const auto &[description, patterns] : std::as_const(request.fileTypes)) {
        texts.push_back(description.toStdWString());
        texts.push_back(patterns.join(u';').toStdWString());
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!specs.empty() && (FAILED(dialog->SetFileTypes(UINT(specs.size()), specs.data())) ||
                           FAILED(dialog->SetFileTypeIndex(1))))
        return NativeSaveOutcome::Unavailable;

    if (!request.initialPath.isEmpty()) {
        const QFileInfo initial(request.initialPath);
        ComRef<IShellItem> folder;
        // A folder that has gone since leaves the dialog where Windows would open it.
        if (SUCCEEDED(SHCreateItemFromParsingName(nativePath(initial.absolutePath()).c_str(),
                                                  nullptr, IID_IShellItem, folder.out())))
            dialog->SetFolder(folder.get());
        dialog->SetFileName(initial.fileName().toStdWString().c_str());
    } else if (const std::wstring start = shortcutStartFolder(); !start.empty()) {
        ComRef<IShellItem> folder;
        if (SUCCEEDED(
                SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, folder.out())))
            dialog->SetDefaultFolder(folder.get());
    }

    ComRef<IFileDialogCustomize> customize;
    if (!request.checkLabel.isEmpty() &&
        (FAILED(dialog->QueryInterface(IID_IFileDialogCustomize, customize.out())) ||
         FAILED(customize->AddCheckButton(kCheckId, request.checkLabel.toStdWString().c_str(),
                                          request.checked))))
        return NativeSaveOutcome::Unavailable;

    const HRESULT shown = dialog->Show(ownerWindow(request));
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return NativeSaveOutcome::Cancelled;
    if (FAILED(shown))
        return NativeSaveOutcome::Unavailable;

    // The dialog has been answered: a result that cannot be read is no file chosen.
    ComRef<IShellItem> result;
    PWSTR chosen = nullptr;
    if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem **>(result.out()))) ||
        FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &chosen)))
        return NativeSaveOutcome::Cancelled;
    path = QDir::fromNativeSeparators(QString::fromWCharArray(chosen));
    CoTaskMemFree(chosen);

    if (customize) {
        BOOL checked = request.checked;
        if (SUCCEEDED(customize->GetCheckButtonState(kCheckId, &checked)))
            request.checked = checked != FALSE;
    }
    return NativeSaveOutcome::Chosen;
}

// The file dialog's own call, with no default extension: a name typed without one comes back
// as typed, which the item dialog does not promise everywhere.
NativeSaveOutcome showSaveFileName(const NativeSaveRequest &request, QString &path)
{
    std::wstring filter;
    for (const auto &[description, patterns] : std::as_const(request.fileTypes)) {
        filter += description.toStdWString() + L'\0';
        filter += patterns.join(u';').toStdWString() + L'\0';
    }
    filter += L'\0';
    // Room for the longest path Windows takes, not only the 260 characters of MAX_PATH.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring initial = nativePath(request.initialPath);
    if (initial.size() >= name.size())
        return NativeSaveOutcome::Unavailable;
    std::copy(initial.begin(), initial.end(), name.begin());

    const std::wstring start = request.initialPath.isEmpty() ? shortcutStartFolder() : L"";

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ownerWindow(request);
    dialog.lpstrFilter = request.fileTypes.isEmpty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    // Windows still prefers the folder this program last saved in.
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    // No question before a file is replaced; the file goes into no list of recent files.
    dialog.Flags =
        OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    if (GetSaveFileNameW(&dialog)) {
        path = QDir::fromNativeSeparators(QString::fromWCharArray(name.data()));
        return NativeSaveOutcome::Chosen;
    }
    return CommDlgExtendedError() == 0 ? NativeSaveOutcome::Cancelled
                                       : NativeSaveOutcome::Unavailable;
}

} // namespace

NativeSaveOutcome showNativeSaveDialog(NativeSaveRequest &request, QString &path)
{
    return request.checkLabel.isEmpty() ? showSaveFileName(request, path)
                                        : showItemDialog(request, path);
}

} // namespace corvane
