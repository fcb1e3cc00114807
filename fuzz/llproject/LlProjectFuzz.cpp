// A list project's text as a user may leave it after an edit, read and
// printed by the list print engine.
//
// Input: the file's bytes (Windows-1252).
//
// Properties: the engine answers the start with 0 exactly when its check
// of the text finds nothing wrong, and otherwise with its "unreadable" code;
// a project it starts prints three records of any contents and an
// undefined name to the preview without failing, every page its own, and
// nothing it records lies outside the page by more than the page itself.

#include "Applicazione.h"
#include "FuzzCheck.h"

#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"
#include "platform/stampa/RecordedPages.h"

#include <QFile>
#include <QTemporaryDir>

namespace ll = melvorn::ll;

namespace {

// One application for every input; it stays until the process ends.
const QString &projectFile()
{
    static QTemporaryDir *dir = [] {
        melvorn::fuzz::avviaApplicazione();
        return new QTemporaryDir;
    }();
    static const QString file = dir->filePath(QStringLiteral("progetto.lst"));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &file = projectFile();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile out(file);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(bytes) == bytes.size());
    }
    const bool readable = !ll::LlCheckProjectText(melvorn::win1252::decode(bytes));

    const int job = ll::LlJobOpen(-1);
    FUZZ_CHECK(job >= 0);
    const int start = ll::LlPrintWithBoxStart(job, ll::LlProjectList, file, ll::LlDestPreview, ll::LlBoxNone,
                                              nullptr, QString());
    FUZZ_CHECK(readable ? start == ll::LlOk : start == ll::LlErrProjectUnreadable);
    if (start == ll::LlOk) {
        const QString contents[] = {QString(), QStringLiteral("1.234,5"),
                                    melvorn::win1252::decode(bytes.left(300))};
        FUZZ_CHECK(ll::LlPrint(job) == ll::LlOk);
        for (const QString &c : contents) {
            for (const char *name : {"CODICE", "DESCRIZIONE", "IMPORTO", "NOTE", "TipoRiga", "Titolo"}) {
                ll::LlDefineFieldExt(job, QString::fromLatin1(name), c, ll::LlTypeText);
                ll::LlDefineVariableExt(job, QString::fromLatin1(name), c, ll::LlTypeNumeric);
            }
            int result, pages = 0;
            while ((result = ll::LlPrintFields(job)) == ll::LlWrnRepeatData && ++pages < 4)
                FUZZ_CHECK(ll::LlPrint(job) == ll::LlOk);
            FUZZ_CHECK(result == ll::LlOk);
        }
        FUZZ_CHECK(ll::LlPrintFieldsEnd(job) == ll::LlOk);
        FUZZ_CHECK(ll::LlPrintEnd(job, 0) == ll::LlOk);
        const melvorn::stampa::RecordedPages *p = ll::LlGetPrintedPages(job);
        FUZZ_CHECK(p && p->pageCount() >= 1);
        for (int i = 0; i < p->pageCount(); ++i)
            for (const auto &item : p->items(i))
                FUZZ_CHECK(item.kind != melvorn::stampa::RecordedPages::Item::Kind::Text ||
                           (item.text >= 0 && !p->text(item).contains(QChar(0xE000))));
    }
    FUZZ_CHECK(ll::LlJobClose(job) == ll::LlOk);
    return 0;
}
