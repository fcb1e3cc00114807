/*
 * Wraps one ll report job. The constructor opens a job, trying the default language first and then
 * each of 0 to 41. It registers itself and a notification callback, then pushes a fixed set of
 * option defaults. Setters cache their value and forward it only while a job is open. The Ll*
 * methods first check the job with ControllaJob, then hand the call either to the process-wide
 * s_sostituto, as a name and arguments in text, or to the engine. Engine notifications reach
 * per-code handlers only for accepted codes whose handler is set and enabled.
 */
#include "output/L6_.h"

#include "platform/Messages.h"

#include <QWidget>

#include <utility>

namespace melvorn::output {
namespace {

// Option numbers passed to ll::LlSetOption and ll::LlGetOption by the setters below.
constexpr int kOptionComponent = 7;
constexpr int kOptionTableColoringMode = 2;
constexpr int kOptionTabRepresentationCode = 15;
constexpr int kOptionRetRepresentationCode = 23;
constexpr int kOptionStorageSystem = 30;
constexpr int kOptionCompressStorage = 31;
constexpr int kOptionEMFResolution = 49;
// Bits ORed into the dialog box mode by forwardDlgboxMode.
constexpr int kButtons3D = 0x8000;
constexpr int kButtonsWithBitmaps = 0x2000;
constexpr int kLastLanguage = 41;

const QString kCaption = QStringLiteral("Error");

// Shared by every TL6_ in the process. While set, job calls are handed to it instead of to the
// engine.
TL6Sostituto *s_sostituto = nullptr;

// The operation on the engine, or on the stand-in; the job's message when it is not open.
template <typename A, typename F>
int Esegui(int job, const char *nome, A argomenti, F motore)
{
    // The argument list is built only when s_sostituto is set. A job that never opened shows its
    // message and returns its own negative code.
    if (!TL6_::ControllaJob(job))
        return job;
    return s_sostituto ? s_sostituto->Operazione(QLatin1String(nome), argomenti()) : int(motore());
}

// Example: type 1 gives 0x00000001, always eight lowercase hex digits.
QString Tipo(int type) { return QStringLiteral("0x%1").arg(uint(type), 8, 16, QLatin1Char('0')); }
// Windows reach s_sostituto by object name, or the text nullptr.
QString Finestra(const QWidget *w) { return w ? w->objectName() : QStringLiteral("nullptr"); }

} // namespace

// The value is cached by the caller in any case, but it is sent only with an open job and at or
// above the minimum. Example: SetZoomPerc(0) stores 0 without sending it.
void TPrvAppearance::forward(int option, int value, int minimum)
{
    if (m_job > -1 && value >= minimum)
        ll::LlSetOption(m_job, option, value);
}

void TPrvAppearance::SetZoomPerc(int value)
{
    m_zoomPerc = value;
    forward(ll::LlOptPreviewZoom, value, 1);
}

void TPrvAppearance::SetLeft(int value)
{
    m_left = value;
    forward(ll::LlOptPreviewLeft, value, 0);
}

void TPrvAppearance::SetTop(int value)
{
    m_top = value;
    forward(ll::LlOptPreviewTop, value, 0);
}

void TPrvAppearance::SetWidth(int value)
{
    m_width = value;
    forward(ll::LlOptPreviewWidth, value, 1);
}

void TPrvAppearance::SetHeight(int value)
{
    m_height = value;
    forward(ll::LlOptPreviewHeight, value, 1);
}

TL6_::TL6_(QObject *owner) : QObject(owner)
{
    // A result of exactly -1 moves on to the next language; any other negative result stops the
    // loop.
    m_job = ll::LlJobOpen(-1);
    for (int language = 0; m_job == -1 && language <= kLastLanguage; ++language)
        m_job = ll::LlJobOpen(language);
    // Without a job the object stays alive: the setters below only cache, and every Ll* call
    // reports through ControllaJob.
    if (m_job < 0) {
        messages::information(QStringLiteral("Can't find the List & Label default language file."), kCaption);
        return;
    }
    // The preview settings share the job, so their setters can forward.
    m_preview.m_job = m_job;
    ll::LlSetOption(m_job, kOptionComponent, reinterpret_cast<LlParam>(this));
    // The callback captures this, which is valid until the destructor closes the job.
    ll::LlSetNotificationCallback(m_job, [this](int code, LlParam parameter) { return notification(code, parameter); });

    SetOnlyOneTable(false);
    SetTableColoringMode(0);
    SetTabStops(false);
    SetHelpAvailable(true);
    SetSortVariables(true);
    SetSupportPageBreak(false);
    SetShowPredefVars(true);
    SetUseHostprinter(false);
    SetNewExpressions(true);
    SetTabRepresentationCode(247);
    SetAddVarsToFields(false);
    SetMultipleTableLines(false);
    SetConvertCRLF(false);
    SetWizFileNew(false);
    SetRetRepresentationCode(182);
    SetStorageSystem(true);
    SetNoParameterCheck(false);
    SetNoNoTableCheck(false);
    SetSpaceOptimization(true);
    SetRealTime(false);
    SetAutoMultipage(true);
    SetUseBarcodeSizes(false);
    SetVarsCaseSensitive(true);
    SetDelayTableHeader(false);
    SetOfnDialogExplorer(true);
    SetEMFResolution(0);
    SetCreateInfo(true);
    SetXlatVarNames(true);
    // Sent regardless of the job, because LlSetDlgboxMode takes no job.
    forwardDlgboxMode();
}

// Only a job that opened is closed.
TL6_::~TL6_()
{
    if (m_job > -1)
        ll::LlJobClose(m_job);
}

// Returns the earlier substitute so the caller can put it back.
TL6Sostituto *TL6_::ImpostaSostituto(TL6Sostituto *Sostituto)
{
    return std::exchange(s_sostituto, Sostituto);
}

// Negative handles are error codes; the language-file error gets its own message.
bool TL6_::ControllaJob(int job)
{
    if (job >= 0)
        return true;
    if (job == ll::LlErrLanguageFile)
        messages::information(QStringLiteral("List & Label Language file not found."), kCaption);
    else
        messages::information(QStringLiteral("Can't open the List & Label job."), kCaption);
    return false;
}

// An option that was never set reads as false.
bool TL6_::flag(int option) const
{
    const auto it = m_flags.find(option);
    return it != m_flags.end() && it->second;
}

void TL6_::setFlag(int option, bool value)
{
    m_flags[option] = value;
    if (m_job > -1)
        ll::LlSetOption(m_job, option, value ? 1 : 0);
}

// Switching storage off forces compression off as well; switching it on leaves compression as it
// was.
void TL6_::SetStorageSystem(bool value)
{
    setFlag(kOptionStorageSystem, value);
    if (!value)
        setFlag(kOptionCompressStorage, false);
}

void TL6_::SetTableColoringMode(int value)
{
    m_tableColoringMode = value;
    if (m_job > -1)
        ll::LlSetOption(m_job, kOptionTableColoringMode, value);
}

void TL6_::SetTabRepresentationCode(int value)
{
    m_tabCode = value;
    if (m_job > -1)
        ll::LlSetOption(m_job, kOptionTabRepresentationCode, value);
}

void TL6_::SetRetRepresentationCode(int value)
{
    m_retCode = value;
    if (m_job > -1)
        ll::LlSetOption(m_job, kOptionRetRepresentationCode, value);
}

// With an open job the engine's read-back value is cached, so the field holds what the engine
// accepted.
void TL6_::SetEMFResolution(int value)
{
    if (m_job < 0) {
        m_emfResolution = value;
        return;
    }
    ll::LlSetOption(m_job, kOptionEMFResolution, value);
    m_emfResolution = int(ll::LlGetOption(m_job, kOptionEMFResolution));
}

void TL6_::SetDialogBoxMode(int value)
{
    m_dialogBoxMode = value;
    forwardDlgboxMode();
}

void TL6_::SetButtons3D(bool value)
{
    m_buttons3D = value;
    forwardDlgboxMode();
}

void TL6_::SetButtonsWithBitmaps(bool value)
{
    m_buttonsWithBitmaps = value;
    forwardDlgboxMode();
}

// The mode is sent one higher, with the button bits added. Example: mode 2 with 3D buttons and no
// bitmaps sends 3 | 0x8000, that is 0x8003.
void TL6_::forwardDlgboxMode()
{
    const int flags = (m_buttons3D ? kButtons3D : 0) | (m_buttonsWithBitmaps ? kButtonsWithBitmaps : 0);
    ll::LlSetDlgboxMode((m_dialogBoxMode + 1) | flags);
}

// Sent without any job check, since LlSetDebug takes no job.
void TL6_::SetDebugMode(int value)
{
    m_debugMode = value;
    ll::LlSetDebug(value);
}

// Accepts 0, 1, 10 to 12, 20 to 25, 30 to 35, 37 to 40 and 1000; 36, for one, is refused.
bool TL6_::IsNotificationCode(int code)
{
    return code == 0 || code == 1 || (code >= 10 && code <= 12) || (code >= 20 && code <= 25) ||
           (code >= 30 && code <= 35) || (code >= 37 && code <= 40) || code == 1000;
}

// Creates the entry for the code if needed; enabling is set apart through
// SetNotificationEventEnabled.
void TL6_::SetNotificationEvent(int code, NotificationEvent handler)
{
    m_notifications[code].handler = std::move(handler);
}

void TL6_::SetNotificationEventEnabled(int code, bool enabled)
{
    m_notifications[code].enabled = enabled;
}

// Answers 0 for a code outside the accepted set, without an entry, without a handler or disabled.
TL6_::LlParam TL6_::notification(int code, LlParam parameter)
{
    if (!IsNotificationCode(code))
        return 0;
    const auto it = m_notifications.find(code);
    if (it == m_notifications.end() || !it->second.handler || !it->second.enabled)
        return 0;
    return it->second.handler(this, parameter);
}

int TL6_::LlDefineVariableStart()
{
    return Esegui(m_job, "LlDefineVariableStart", [&] { return QStringList{}; },
                  [&] { return ll::LlDefineVariableStart(m_job); });
}

int TL6_::LlDefineFieldStart()
{
    return Esegui(m_job, "LlDefineFieldStart", [&] { return QStringList{}; },
                  [&] { return ll::LlDefineFieldStart(m_job); });
}

int TL6_::LlDefineVariableExt(const QString &name, const QString &contents, int type)
{
    return Esegui(m_job, "LlDefineVariableExt", [&] { return QStringList{name, contents, Tipo(type)}; },
                  [&] { return ll::LlDefineVariableExt(m_job, name, contents, type); });
}

int TL6_::LlDefineFieldExt(const QString &name, const QString &contents, int type)
{
    return Esegui(m_job, "LlDefineFieldExt", [&] { return QStringList{name, contents, Tipo(type)}; },
                  [&] { return ll::LlDefineFieldExt(m_job, name, contents, type); });
}

// The same routing as Esegui, written out because of its six arguments.
int TL6_::LlPrintWithBoxStart(int objectType, const QString &file, int printOptions, int boxType, QWidget *window,
                              const QString &title)
{
    if (!ControllaJob(m_job))
        return m_job;
    if (s_sostituto)
        return s_sostituto->Operazione(QStringLiteral("LlPrintWithBoxStart"),
                                       {QString::number(objectType), file, QString::number(printOptions),
                                        QString::number(boxType), Finestra(window), title});
    return ll::LlPrintWithBoxStart(m_job, objectType, file, printOptions, boxType, window, title);
}

int TL6_::LlPrintSetOption(int index, LlParam value)
{
    return Esegui(
        m_job, "LlPrintSetOption", [&] { return QStringList{QString::number(index), QString::number(value)}; },
        [&] { return ll::LlPrintSetOption(m_job, index, value); });
}

// Always asks the engine, even while s_sostituto is set; without a job it gives an empty string.
QString TL6_::LlPrintGetOptionString(int index)
{
    return ControllaJob(m_job) ? ll::LlPrintGetOptionString(m_job, index) : QString();
}

int TL6_::LlPrintOptionsDialog(QWidget *window, const QString &title)
{
    return Esegui(m_job, "LlPrintOptionsDialog", [&] { return QStringList{Finestra(window), title}; },
                  [&] { return ll::LlPrintOptionsDialog(m_job, window, title); });
}

int TL6_::LlPrintSetBoxText(const QString &text, int percent)
{
    return Esegui(m_job, "LlPrintSetBoxText", [&] { return QStringList{text, QString::number(percent)}; },
                  [&] { return ll::LlPrintSetBoxText(m_job, text, percent); });
}

int TL6_::LlPrint()
{
    return Esegui(m_job, "LlPrint", [&] { return QStringList{}; }, [&] { return ll::LlPrint(m_job); });
}

int TL6_::LlPrintFields()
{
    return Esegui(m_job, "LlPrintFields", [&] { return QStringList{}; }, [&] { return ll::LlPrintFields(m_job); });
}

int TL6_::LlPrintFieldsEnd()
{
    return Esegui(m_job, "LlPrintFieldsEnd", [&] { return QStringList{}; },
                  [&] { return ll::LlPrintFieldsEnd(m_job); });
}

int TL6_::LlPrintEnd(int flag)
{
    return Esegui(m_job, "LlPrintEnd", [&] { return QStringList{QString::number(flag)}; },
                  [&] { return ll::LlPrintEnd(m_job, flag); });
}

int TL6_::LlPreviewDisplay(const QString &file, const QString &path, QWidget *window)
{
    return Esegui(m_job, "LlPreviewDisplay", [&] { return QStringList{file, path, Finestra(window)}; },
                  [&] { return ll::LlPreviewDisplay(m_job, file, path, window); });
}

int TL6_::LlPreviewDeleteFiles(const QString &file, const QString &path)
{
    return Esegui(m_job, "LlPreviewDeleteFiles", [&] { return QStringList{file, path}; },
                  [&] { return ll::LlPreviewDeleteFiles(m_job, file, path); });
}

// With s_sostituto set, the file dialog is skipped: the two start calls and the layout call are
// handed over, and the define events still fire. Otherwise a negative file-dialog result ends the
// call, and the events run between the engine's start calls with the fixed values 0 and 1. The
// values they return are not used. The layout opens on the file the dialog chose, with objectType
// masked.
int TL6_::LlDefineLayout(QWidget *window, const QString &title, int objectType, const QString &file,
                         bool withFileDialog)
{
    if (!ControllaJob(m_job))
        return m_job;
    QString chosen = file;
    if (s_sostituto) {
        int value1 = 0, value2 = 0, value3 = 0;
        s_sostituto->Operazione(QStringLiteral("LlDefineVariableStart"), {});
        if (OnDefineVariables && EnableDefineVariablesEvent)
            OnDefineVariables(this, 0, 1, value1, value2, value3);
        s_sostituto->Operazione(QStringLiteral("LlDefineFieldStart"), {});
        if (OnDefineFields && EnableDefineFieldsEvent)
            OnDefineFields(this, 0, 1, value1, value2, value3);
        return s_sostituto->Operazione(QStringLiteral("LlDefineLayout"),
                                       {Finestra(window), title, QString::number(objectType), file,
                                        withFileDialog ? QStringLiteral("true") : QStringLiteral("false")});
    }
    if (withFileDialog) {
        const int result = ll::LlSelectFileDlgTitleEx(m_job, window, QString(), objectType & 0x800F, chosen, 257);
        if (result < 0)
            return result;
    }
    int value1 = 0, value2 = 0, value3 = 0;
    ll::LlDefineVariableStart(m_job);
    if (OnDefineVariables && EnableDefineVariablesEvent)
        OnDefineVariables(this, 0, 1, value1, value2, value3);
    ll::LlDefineFieldStart(m_job);
    if (OnDefineFields && EnableDefineFieldsEvent)
        OnDefineFields(this, 0, 1, value1, value2, value3);
    return ll::LlDefineLayout(m_job, window, title, objectType & 0x7FFF, chosen);
}

// Without a job the negative handle itself is returned in place of an option value.
TL6_::LlParam TL6_::LlGetOption(int option)
{
    return ControllaJob(m_job) ? ll::LlGetOption(m_job, option) : m_job;
}

// Without a job the negative handle is returned, as for LlGetOption.
int TL6_::LlSetOption(int option, LlParam value)
{
    return ControllaJob(m_job) ? ll::LlSetOption(m_job, option, value) : m_job;
}

} // namespace melvorn::output
