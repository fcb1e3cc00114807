/*
 * Runs report projects through the ll engine, defining one engine field per column of a select,
 * with the type taken from its FieldKind. AnteprimaProgetto prints every row into a preview, while
 * DesignerProgetto opens the designer with the field names and no values. Lavoro owns the job
 * handle for either call and closes it on every return path.
 */
#include "StampaProgetto.h"

#include "DatiStampa.h"

#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <cmath>

namespace torb {

namespace ll = melvorn::ll;
namespace messages = melvorn::messages;
using melvorn::db::FieldKind;

namespace {

constexpr std::int32_t kFatto = 0;
constexpr std::int32_t kFallito = -1;

// All numeric kinds map to one numeric type; any kind not listed is sent as text.
int tipoMotore(FieldKind tipo)
{
    switch (tipo) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Bcd: return ll::LlTypeNumeric;
    case FieldKind::Boolean: return ll::LlTypeBoolean;
    case FieldKind::Date: return ll::LlTypeDateDayNumber;
    default: return ll::LlTypeText;
    }
}

// A date goes to the engine as its day number (days since 30/12/1899).
QString contenuto(FieldKind tipo, const QString &testo)
{
    // Non-date or empty values pass through unchanged, and a date that cannot be parsed becomes
    // empty. For example, 1 January 1900 gives 2.
    if (tipo != FieldKind::Date || testo.isEmpty())
        return testo;
    const std::optional<QDate> data = melvorn::format::parseDate(testo);
    return data ? QString::number(QDate(1899, 12, 30).daysTo(*data)) : QString();
}

void definisci(int job, const RigheStampa &Righe, const QStringList *riga)
{
    // Righe.tipi needs an entry for each column. With no riga, only names and types are defined,
    // with empty contents, and a short row gives empty values for its missing columns.
    for (int c = 0; c < Righe.colonne.size(); ++c) {
        const FieldKind tipo = Righe.tipi[std::size_t(c)];
        ll::LlDefineFieldExt(job, Righe.colonne[c], riga ? contenuto(tipo, riga->value(c)) : QString(),
                             tipoMotore(tipo));
    }
}

// One engine job for the call, closed whatever happens.
class Lavoro
{
public:
    Lavoro() : job(ll::LlJobOpen(-1)) {}
    // Closes only a non-negative job, since a failed open is reported as negative.
    ~Lavoro()
    {
        if (job >= 0)
            ll::LlJobClose(job);
    }
    Lavoro(const Lavoro &) = delete;
    Lavoro &operator=(const Lavoro &) = delete;
    const int job;
};

QString nativo(const QString &file) { return QDir::toNativeSeparators(file); }

} // namespace

bool ProgettoLeggibile(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) && !ll::LlCheckProjectText(melvorn::win1252::decode(f.readAll()));
}

std::int32_t AnteprimaProgetto(const RigheStampa &Righe, const QString &File, const QString &Titolo, QWidget *Finestra)
{
    Lavoro lavoro;
    const int job = lavoro.job;
    if (job < 0) {
        messages::error(QStringLiteral("Impossibile avviare la stampa del progetto %1").arg(nativo(File)));
        return kFallito;
    }
    ll::LlPrintSetOptionString(job, ll::LlPrnOptStrPreviewTitle, Titolo);
    // The fields are defined before the print starts, with the first row's values, or empty
    // contents when the select returned nothing.
    definisci(job, Righe, Righe.righe.empty() ? nullptr : &Righe.righe.front());
    const int avvio = ll::LlPrintWithBoxStart(job, ll::LlProjectList, File, ll::LlDestPreview, 2, Finestra,
                                              QStringLiteral("Stampa in corso..."));
    if (avvio != ll::LlOk) {
        messages::error(QStringLiteral("Il progetto %1 non si può stampare (%2)").arg(nativo(File)).arg(avvio));
        return kFallito;
    }
    ll::LlPrint(job);
    const double righe = double(Righe.righe.size());
    int n = 0;
    for (const QStringList &riga : Righe.righe) {
        // With 4 rows the progress runs 25, 50, 75 and 100. With no rows the loop never runs, so
        // there is no division by zero.
        ll::LlPrintSetBoxText(job, QStringLiteral("Stampa in corso..."), int(std::lround(++n / righe * 100)));
        definisci(job, Righe, &riga);
        // While the engine answers LlWrnRepeatData, LlPrint is called and the same row's fields
        // are sent again.
        while (ll::LlPrintFields(job) == ll::LlWrnRepeatData)
            ll::LlPrint(job);
    }
    // The end of the list is repeated in the same way until the engine stops asking.
    while (ll::LlPrintFieldsEnd(job) == ll::LlWrnRepeatData)
        ll::LlPrint(job);
    ll::LlPrintEnd(job, 0);
    ll::LlPreviewDisplay(job, File, QString(), Finestra);
    return kFatto;
}

std::int32_t DesignerProgetto(const RigheStampa &Colonne, const QString &File, const QString &Titolo,
                              QWidget *Finestra)
{
    Lavoro lavoro;
    if (lavoro.job < 0) {
        messages::error(QStringLiteral("Impossibile aprire il progetto %1").arg(nativo(File)));
        return kFallito;
    }
    definisci(lavoro.job, Colonne, nullptr);
    // Only LlOk counts as success; any other result of the designer gives kFallito.
    return ll::LlDefineLayout(lavoro.job, Finestra, Titolo, ll::LlProjectList, File) == ll::LlOk ? kFatto : kFallito;
}

} // namespace torb
