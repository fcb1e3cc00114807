// The date edit TEditData under any sequence of keys, offscreen.
//
// Input: one byte per key: the low four bits choose the key (the digits,
// '/', a letter, Backspace, Delete, Left, Right), 0x10 makes the release an
// auto-repeated one, 0x20 turns the key into Cancel, 0x40 moves the caret
// first to the position the next byte gives, 0x80 starts from the text
// "31/12/" first.
//
// Properties: only the release of a key that is not an auto-repeat, Cancel,
// Delete, Backspace, Left or Right may change the text, and then only by
// completing it: two characters become "dd/" (day 01 to 31), five become
// the first three and "mm/" (month 01 to 12), eight become the first six and
// a four-digit year from 1950 to 2049, with the caret at the end; any
// selection lies inside the text.

#include "FuzzCheck.h"

#include "dialogs/EditData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

// One application and one edit for every input. Both stay until the
// process ends: destroyed at exit, after Qt's own globals, they would crash.
melvorn::dialogs::TEditData &dateEdit()
{
    static int argc = 1;
    static char name[] = "fuzz_edit_data";
    static char *argv[] = {name, nullptr};
    static melvorn::dialogs::TEditData *e = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        return new melvorn::dialogs::TEditData;
    }();
    return *e;
}

struct Tasto
{
    int key;
    QString text;
};

Tasto tasto(uint8_t b)
{
    if (b & 0x20)
        return {Qt::Key_Cancel, {}};
    const int k = b & 0x0F;
    if (k <= 9)
        return {Qt::Key_0 + k, QString(QChar(u'0' + k))};
    switch (k) {
    case 10: return {Qt::Key_Slash, QStringLiteral("/")};
    case 11: return {Qt::Key_A, QStringLiteral("a")};
    case 12: return {Qt::Key_Backspace, {}};
    case 13: return {Qt::Key_Delete, {}};
    case 14: return {Qt::Key_Left, {}};
    default: return {Qt::Key_Right, {}};
    }
}

bool cambiaSoloAlRilascio(int key, bool ripetuto)
{
    return !ripetuto && key != Qt::Key_Cancel && key != Qt::Key_Delete && key != Qt::Key_Backspace
        && key != Qt::Key_Left && key != Qt::Key_Right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    melvorn::dialogs::TEditData &edit = dateEdit();
    static const QRegularExpression giorno(QStringLiteral("^(0[1-9]|[12][0-9]|3[01])/$"));
    static const QRegularExpression mese(QStringLiteral("^(0[1-9]|1[0-2])/$"));
    static const QRegularExpression anno(QStringLiteral("^(19[5-9][0-9]|20[0-4][0-9])$"));

    edit.clear();
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b & 0x80)
            edit.setText(QStringLiteral("31/12/"));
        if ((b & 0x40) && i + 1 < size)
            edit.setCursorPosition(data[++i] % (edit.text().size() + 1));
        const Tasto t = tasto(b);
        const bool ripetuto = b & 0x10;

        QKeyEvent press(QEvent::KeyPress, t.key, Qt::NoModifier, t.text, ripetuto);
        QApplication::sendEvent(&edit, &press);
        const QString prima = edit.text();
        QKeyEvent release(QEvent::KeyRelease, t.key, Qt::NoModifier, t.text, ripetuto);
        QApplication::sendEvent(&edit, &release);
        const QString dopo = edit.text();

        if (edit.hasSelectedText()) {
            FUZZ_CHECK(edit.selectionStart() >= 0);
            FUZZ_CHECK(edit.selectionStart() + edit.selectedText().size() <= dopo.size());
        }
        if (dopo == prima)
            continue;
        FUZZ_CHECK(cambiaSoloAlRilascio(t.key, ripetuto));
        FUZZ_CHECK(edit.cursorPosition() == dopo.size());
        if (prima.size() == 2) {
            FUZZ_CHECK(giorno.match(dopo).hasMatch());
        } else if (prima.size() == 5) {
            FUZZ_CHECK(dopo.size() == 6 && dopo.left(3) == prima.left(3));
            FUZZ_CHECK(mese.match(dopo.mid(3)).hasMatch());
        } else {
            FUZZ_CHECK(prima.size() == 8);
            FUZZ_CHECK(dopo.size() == 10 && dopo.left(6) == prima.left(6));
            FUZZ_CHECK(anno.match(dopo.mid(6)).hasMatch());
        }
    }
    return 0;
}
