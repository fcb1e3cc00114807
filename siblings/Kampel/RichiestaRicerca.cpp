/*
 * Turns the caller's request text into a search description and builds the window's statement from
 * it. LeggiRichiesta parses the XML and loads it with CaricaXML. It accepts the request only when
 * every name that will be spliced into SQL text matches a strict identifier pattern and any filter
 * is a "containing" one. ColonneRicerca gives the shown columns and where the return value sits.
 * IstruzioneRicerca turns those columns and the filters in use into a SELECT whose typed values
 * are only bound parameters; both of these assume LeggiRichiesta has accepted the request.
 */
#include "RichiestaRicerca.h"

#include "grid/KVTRicerca.h"

#include <QDomDocument>
#include <QRegularExpression>

using melvorn::grid::TKVTFiltroContaining;
using melvorn::grid::TKVTRicerca;

namespace kampel {

namespace {

// Table and column names go into the statement's text: only plain
// identifiers are accepted, so that a request can never carry SQL.
bool identificatore(const QString &nome)
{
    // \z: "$" would also take a name that ends with a line break.
    static const QRegularExpression valido(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_$]{0,30}\\z"));
    // A letter, then at most 30 letters, digits, "_" or "$". "CLIENTI" and "COD_1" pass; "1COD"
    // and "A B" do not.
    return valido.match(nome).hasMatch();
}

// Filters other than "containing" are refused: they carry SQL text.
bool accettabile(const TKVTRicerca &ricerca, QString &motivo)
{
    // Every name IstruzioneRicerca puts into the statement: the table, all search fields, only the
    // first return field (ColonneRicerca uses no other) and the filter's field.
    QStringList nomi{ricerca.NomeTabella};
    for (int i = 0; i < ricerca.CampiRic.Count(); ++i)
        nomi << ricerca.CampiRic[i].Nome;
    if (!ricerca.CampiRitorno.isEmpty())
        nomi << ricerca.CampiRitorno.first();
    if (ricerca.Filtro) {
        // Any filter type other than TKVTFiltroContaining is refused outright.
        const auto *contenuto = dynamic_cast<const TKVTFiltroContaining *>(ricerca.Filtro.get());
        if (!contenuto) {
            motivo = QStringLiteral("Filtro della richiesta di ricerca non gestito");
            return false;
        }
        nomi << contenuto->CampoFiltro;
    }
    for (const QString &nome : nomi) {
        if (!identificatore(nome)) {
            motivo = QStringLiteral("Nome non valido nella richiesta di ricerca: \"%1\"").arg(nome);
            return false;
        }
    }
    // With neither search fields nor a return field there would be no column to select.
    if (ricerca.CampiRic.Count() == 0 && ricerca.CampiRitorno.isEmpty()) {
        motivo = QStringLiteral("La richiesta di ricerca non indica alcun campo");
        return false;
    }
    return true;
}

} // namespace

bool LeggiRichiesta(const QString &Testo, TKVTRicerca &Ricerca, QString &Motivo)
{
    QDomDocument documento;
    // setContent fails on malformed XML, and the root element must be named KVTForm.
    if (!documento.setContent(Testo) || documento.documentElement().tagName() != QLatin1String("KVTForm")) {
        Motivo = QStringLiteral("Richiesta di ricerca non valida");
        return false;
    }
    // CaricaXML fills Ricerca before the check, so on false Ricerca still holds the rejected
    // request.
    Ricerca.CaricaXML(documento.documentElement());
    return accettabile(Ricerca, Motivo);
}

QStringList ColonneRicerca(const TKVTRicerca &Ricerca, int &ColonnaRitorno)
{
    QStringList colonne;
    for (int i = 0; i < Ricerca.CampiRic.Count(); ++i)
        colonne << Ricerca.CampiRic[i].Nome.toUpper();
    ColonnaRitorno = -1;
    if (!Ricerca.CampiRitorno.isEmpty()) {
        const QString ritorno = Ricerca.CampiRitorno.first().toUpper();
        // A return field that is also a search field reuses its column. Fields A,B with return B
        // give columns A,B and index 1; return C gives A,B,C and index 2.
        ColonnaRitorno = int(colonne.indexOf(ritorno));
        if (ColonnaRitorno < 0) {
            ColonnaRitorno = int(colonne.size());
            colonne << ritorno;
        }
    }
    return colonne;
}

QString IstruzioneRicerca(const TKVTRicerca &Ricerca, const QStringList &Colonne, const std::vector<bool> &FiltriUsati)
{
    QStringList condizioni;
    // Parameter numbers follow the column index, not the count of filters in use. Filters on
    // columns 0 and 2 give "A CONTAINING :F0 AND C CONTAINING :F2". Flags beyond the last column
    // are ignored.
    for (size_t i = 0; i < FiltriUsati.size() && i < size_t(Colonne.size()); ++i)
        if (FiltriUsati[i])
            condizioni << QStringLiteral("%1 CONTAINING :F%2").arg(Colonne[int(i)]).arg(i);
    if (const auto *contenuto = dynamic_cast<const TKVTFiltroContaining *>(Ricerca.Filtro.get()))
        condizioni << contenuto->CampoFiltro.toUpper() + QStringLiteral(" CONTAINING :FILTRO");

    // Names are joined as they stand, which is sound only because LeggiRichiesta restricted them
    // to identifiers.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(Colonne.join(QLatin1Char(',')), Ricerca.NomeTabella.toUpper());
    if (!condizioni.isEmpty())
        sql += QStringLiteral(" WHERE ") + condizioni.join(QStringLiteral(" AND "));
    // value(0) would give an empty string on an empty list, but an accepted request always yields
    // at least one column.
    sql += QStringLiteral(" ORDER BY ") + Colonne.value(0);
    return sql;
}

} // namespace kampel
