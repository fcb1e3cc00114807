#pragma once

#include "platform/llengine/LlEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QWidget;

namespace melvorn::output {

class TL6_;

// Stands in for the engine's operations, for tests: while installed, every
// operation of a TL6_ (LlDefineVariableStart to LlDefineLayout) goes to it
// after the job check, named with its arguments as texts (numbers in
// decimal, field types in hex, windows as their objectName), and its
// answer is the operation's result. Options still go to the engine.
class TL6Sostituto
{
public:
    virtual ~TL6Sostituto() = default;
    virtual int Operazione(const QString &Nome, const QStringList &Argomenti) = 0;
};

// Where the engine's preview opens. A value is passed on to the engine
// only when set: zoom and sizes above 0, positions 0 or more.
class TPrvAppearance
{
public:
    int ZoomPerc() const { return m_zoomPerc; }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetZoomPerc(int value);
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);

private:
    friend class TL6_;
    void forward(int option, int value, int minimum);

    int m_zoomPerc = 100;
    int m_left = -1;
    int m_top = -1;
    int m_width = -1;
    int m_height = -1;
    int m_job = -1;
};

// One job of the list print engine, owned by its window for one print or
// one designer call, closed when freed. Properties go to the engine as
// options; the operations call the engine on the job after checking that
// the job is open.
class TL6_ final : public QObject
{
    Q_OBJECT
public:
    using LlParam = ll::LlParam;
    // (sender, user data, design flag, three out values)
    using DefineEvent = std::function<void(QObject *Sender, LlParam UserData, int DesignMode, int &Value1,
                                           int &Value2, int &Value3)>;
    // A notification passed to its handler: (sender, parameter) -> answer.
    using NotificationEvent = std::function<LlParam(QObject *Sender, LlParam Parameter)>;

    explicit TL6_(QObject *owner = nullptr);
    ~TL6_() override;

    // The engine's job handle; -1 (or the engine's code) when none is open.
    int hLlJob() const { return m_job; }

    // Installs a stand-in (nullptr: the engine) and returns the previous one.
    static TL6Sostituto *ImpostaSostituto(TL6Sostituto *Sostituto);

    // Shows the message of a job that is not open; false then.
    static bool ControllaJob(int job);

    // Boolean properties: engine option number -> 1 or 0.
#define MELVORN_L6_BOOL(Name, Option)                                                                                  \
    bool Name() const { return flag(Option); }                                                                         \
    void Set##Name(bool value) { setFlag(Option, value); }
    MELVORN_L6_BOOL(OnlyOneTable, 1)
    MELVORN_L6_BOOL(Supervisor, 3)
    MELVORN_L6_BOOL(UnitSystem, 4)
    MELVORN_L6_BOOL(TabStops, 5)
    MELVORN_L6_BOOL(HelpAvailable, 8)
    MELVORN_L6_BOOL(SortVariables, 9)
    MELVORN_L6_BOOL(SupportPageBreak, 10)
    MELVORN_L6_BOOL(ShowPredefVars, 11)
    MELVORN_L6_BOOL(UseHostprinter, 13)
    MELVORN_L6_BOOL(NewExpressions, 14)
    MELVORN_L6_BOOL(AddVarsToFields, 19)
    MELVORN_L6_BOOL(MultipleTableLines, 20)
    MELVORN_L6_BOOL(ConvertCRLF, 21)
    MELVORN_L6_BOOL(WizFileNew, 22)
    MELVORN_L6_BOOL(CompressStorage, 31)
    MELVORN_L6_BOOL(NoParameterCheck, 32)
    MELVORN_L6_BOOL(NoNoTableCheck, 33)
    MELVORN_L6_BOOL(SpaceOptimization, 40)
    MELVORN_L6_BOOL(RealTime, 41)
    MELVORN_L6_BOOL(AutoMultipage, 42)
    MELVORN_L6_BOOL(UseBarcodeSizes, 43)
    MELVORN_L6_BOOL(VarsCaseSensitive, 46)
    MELVORN_L6_BOOL(DelayTableHeader, 47)
    MELVORN_L6_BOOL(OfnDialogExplorer, 48)
    MELVORN_L6_BOOL(CreateInfo, 50)
    MELVORN_L6_BOOL(XlatVarNames, 51)
#undef MELVORN_L6_BOOL
    // Switching it off also switches CompressStorage off.
    bool StorageSystem() const { return flag(30); }
    void SetStorageSystem(bool value);

    int TableColoringMode() const { return m_tableColoringMode; }
    void SetTableColoringMode(int value);
    int TabRepresentationCode() const { return m_tabCode; }
    void SetTabRepresentationCode(int value);
    int RetRepresentationCode() const { return m_retCode; }
    void SetRetRepresentationCode(int value);
    // Written to the engine, then read back from it.
    int EMFResolution() const { return m_emfResolution; }
    void SetEMFResolution(int value);

    // Forwarded together through LlSetDlgboxMode on every change.
    int DialogBoxMode() const { return m_dialogBoxMode; }
    void SetDialogBoxMode(int value);
    bool Buttons3D() const { return m_buttons3D; }
    void SetButtons3D(bool value);
    bool ButtonsWithBitmaps() const { return m_buttonsWithBitmaps; }
    void SetButtonsWithBitmaps(bool value);

    TPrvAppearance &PreviewAppearance() { return m_preview; }

    int Language() const { return m_language; }
    void SetLanguage(int value) { m_language = value; }
    int DebugMode() const { return m_debugMode; }
    void SetDebugMode(int value);

    // Events. The designer calls the define events directly; notifications
    // reach their handler when it is assigned and enabled.
    DefineEvent OnDefineVariables;
    bool EnableDefineVariablesEvent = true;
    DefineEvent OnDefineFields;
    bool EnableDefineFieldsEvent = true;
    void SetNotificationEvent(int code, NotificationEvent handler);
    void SetNotificationEventEnabled(int code, bool enabled);
    // Whether the engine's notification of this code has an event.
    static bool IsNotificationCode(int code);

    // Operations.
    int LlDefineVariableStart();
    int LlDefineFieldStart();
    int LlDefineVariableExt(const QString &name, const QString &contents, int type);
    int LlDefineFieldExt(const QString &name, const QString &contents, int type);
    int LlPrintWithBoxStart(int objectType, const QString &file, int printOptions, int boxType, QWidget *window,
                            const QString &title);
    int LlPrintSetOption(int index, LlParam value);
    // A print option given as text (the printer, the PDF file, the cause of
    // a failed PDF); read from the engine, also with a stand-in installed.
    QString LlPrintGetOptionString(int index);
    int LlPrintOptionsDialog(QWidget *window, const QString &title);
    int LlPrintSetBoxText(const QString &text, int percent);
    int LlPrint();
    int LlPrintFields();
    int LlPrintFieldsEnd();
    int LlPrintEnd(int flag);
    int LlPreviewDisplay(const QString &file, const QString &path, QWidget *window);
    int LlPreviewDeleteFiles(const QString &file, const QString &path);
    // The designer on the file, after the define events; with the file
    // dialog the file is chosen first.
    int LlDefineLayout(QWidget *window, const QString &title, int objectType, const QString &file,
                       bool withFileDialog = false);
    LlParam LlGetOption(int option);
    int LlSetOption(int option, LlParam value);

private:
    bool flag(int option) const;
    void setFlag(int option, bool value);
    void forwardDlgboxMode();
    LlParam notification(int code, LlParam parameter);

    int m_job = -1;
    std::map<int, bool> m_flags;
    int m_tableColoringMode = 0;
    int m_tabCode = 0;
    int m_retCode = 0;
    int m_emfResolution = 0;
    int m_dialogBoxMode = 8;
    bool m_buttons3D = true;
    bool m_buttonsWithBitmaps = false;
    TPrvAppearance m_preview;
    int m_language = -1;
    int m_debugMode = 0;
    struct Notification
    {
        NotificationEvent handler;
        bool enabled = true;
    };
    std::map<int, Notification> m_notifications;
};

} // namespace melvorn::output
