/*
 * Builds the condition texts the query window's keys write, and edits a TListaCampi in place for
 * joined tables and for queries set side by side. The condition builders only return strings. The
 * list editors go through the list's own methods, whose appends and locked-row writes refuse
 * silently outside loading. A joined table sits in the list as a header row named "TABLE = X",
 * followed by its link rows and its fields, each qualified by the alias letter X and a point. A
 * query set beside another is a stretch of rows that ends at a lock row.
 */
#include "query/ModificaLista.h"

#include "dbutil/DbRoutines.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"

#include <QRegularExpression>

#include <algorithm>

namespace melvorn::query {

bool TipoTemporale(int Tipo) { return Tipo == tipo::Data || Tipo == tipo::Ora || Tipo == tipo::DataOra; }

bool TipoConDate(int Tipo) { return Tipo == tipo::Data || Tipo == tipo::DataOra; }

int MostraInvertito(int Mostra)
{
    if (Mostra == mostra::Mostrato)
        return mostra::Nascosto;
    if (Mostra == mostra::Nascosto)
        return mostra::Mostrato;
    return Mostra;
}

QString ConParentesi(const QString &Condizione, bool &ApriEditor)
{
    // "A>1" becomes "(A>1" with ApriEditor true; "(A>1" becomes "(A>1)" with it false; an empty
    // condition becomes "(".
    ApriEditor = !Condizione.startsWith(QLatin1Char('('));
    return ApriEditor ? QLatin1Char('(') + Condizione : Condizione + QLatin1Char(')');
}

std::optional<double> NumeroSemplice(const QString &Testo)
{
    static const QRegularExpression numero(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    if (!numero.match(Testo).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QString(Testo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString ValoreTesto(const QString &Valore)
{
    return db::TestoSQL(Valore);
}

QString ValoreNumero(const QString &Valore)
{
    // "3,5" gives "3.5"; "PREZZO" fails NumeroSemplice and comes back unchanged.
    return NumeroSemplice(Valore) ? QString(Valore).replace(QLatin1Char(','), QLatin1Char('.')) : Valore;
}

namespace {

// "(N>=from)AND(N<=to)", or the half that was given.
QString Intervallo(const QString &Nome, const QString &Da, const QString &A, QString (*Valore)(const QString &))
{
    // Both halves are built up front. Nome PREZZO with Da "10" and A "20" gives
    // "(PREZZO>=10)AND(PREZZO<=20)", and with Da alone gives "(PREZZO>=10)". With both empty the
    // "<=" half comes back, so callers check first.
    const QString da = QLatin1Char('(') + Nome + QStringLiteral(">=") + Valore(Da) + QLatin1Char(')');
    const QString a = QLatin1Char('(') + Nome + QStringLiteral("<=") + Valore(A) + QLatin1Char(')');
    if (!Da.isEmpty() && !A.isEmpty())
        return da + QStringLiteral("AND") + a;
    return Da.isEmpty() ? a : da;
}

} // namespace

std::optional<QString> CondizioneRange(const QString &Nome, int Tipo, const ValoriRange &Valori)
{
    std::optional<QString> condizione;
    if (!Valori.DaData.isEmpty() || !Valori.AData.isEmpty())
        condizione = TipoTemporale(Tipo) ? Intervallo(Nome, Valori.DaData, Valori.AData, ValoreTesto) : QString();
    // This is checked after the dates, so when both pairs are filled the value range replaces the
    // date range.
    if (!Valori.DaValore.isEmpty() || !Valori.AValore.isEmpty())
        condizione = Intervallo(Nome, Valori.DaValore, Valori.AValore, TipoNumerico(Tipo) ? ValoreNumero : ValoreTesto);
    return condizione;
}

QString CondizioneValore(const QString &Nome, int Tipo, const QString &Valore)
{
    const QString v = TipoNumerico(Tipo) ? ValoreNumero(Valore) : ValoreTesto(Valore);
    // A numeric field PREZZO with "3,5" gives "(PREZZO=3.5)".
    return QLatin1Char('(') + Nome + QLatin1Char('=') + v + QLatin1Char(')');
}

QString CondizioneFormula(const QString &Formula, const QString &NomeRisposta)
{
    // Formula "A*2" with name "DOPPIO" gives "(CALC (A*2) AS DOPPIO)".
    QString c = QStringLiteral("(CALC (") + Formula + QLatin1Char(')');
    if (!NomeRisposta.isEmpty())
        c += QStringLiteral(" AS ") + NomeRisposta;
    return c + QLatin1Char(')');
}

QString CondizioneConteggio(const QString &Funzione, const QString &Campo, const QString &Nome)
{
    return QStringLiteral("(CALC (") + Funzione + QLatin1Char('(') + Campo + QStringLiteral("))") + QStringLiteral(" AS ")
        + Nome + QLatin1Char(')');
}

QString SenzaACapo(const QString &Testo)
{
    QString t = Testo;
    // Each mark is removed separately, so CRLF and bare LF breaks both vanish and the lines join
    // with nothing between them.
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

void CambiaMostraTutti(TListaCampi &Lista, int Da, int A)
{
    for (int i = 0; i < Lista.Righe(); ++i)
        if (Lista.Riga(i).Mostra == Da)
            Lista.ScriviMostra(i, A);
}

QStringList CampiData(TMotoreQuery &Motore, const std::vector<RigaCampo> &Righe)
{
    // Descriptions are renewed first, so field types come from the tables as they are now; only
    // hidden or shown field rows are tested.
    Motore.NuoveDescrizioni();
    QStringList date;
    for (const RigaCampo &r : Righe)
        if ((r.Mostra == mostra::Nascosto || r.Mostra == mostra::Mostrato) && TipoConDate(Motore.DeterminaTipoCampo(r.Nome)))
            date << r.Nome;
    return date;
}

QString ProssimoAlias(const std::vector<RigaCampo> &Righe)
{
    // Only the last row is read: "B.NOME" gives "C.", while an unqualified last row or an empty
    // list gives "A.".
    if (Righe.empty() || !NomeQualificato(Righe.back().Nome))
        return QStringLiteral("A.");
    return QChar(Righe.back().Nome[0].unicode() + 1) + QLatin1Char('.');
}

bool TabellaGiaPresente(const std::vector<RigaCampo> &Righe, const QString &Tabella, const QString &Percorso)
{
    for (const RigaCampo &r : Righe)
        if (r.Mostra == mostra::TestataLeft && r.Nome.left(r.Nome.size() - 4) == Tabella && r.Condizione == Percorso)
            return true;
    return false;
}

std::vector<RigaCampo> RigheTabellaAggiunta(int Numero, const QString &Tabella, const QString &Alias,
                                            ModalitaJoin Modalita, const std::vector<CoppiaCollegamento> &Coppie,
                                            const QStringList &Campi)
{
    std::vector<RigaCampo> righe;
    // Numbers run on from Numero: starting at 10 with one pair and two fields gives header 10,
    // link 11 and fields 12 and 13. The header carries only the alias letter, and "P" as its
    // condition for LeftCondizioniPrima.
    righe.push_back({Numero++, Tabella + QStringLiteral(" = ") + Alias.left(1),
                     Modalita == ModalitaJoin::Right ? mostra::TestataRight : mostra::TestataLeft,
                     Modalita == ModalitaJoin::LeftCondizioniPrima ? QStringLiteral("P") : QString()});
    for (const CoppiaCollegamento &c : Coppie)
        righe.push_back({Numero++, Alias + c.CampoCollegato, mostra::Collegamento, c.CampoPrincipale});
    for (const QString &campo : Campi)
        righe.push_back({Numero++, Alias + campo, mostra::Mostrato, QString()});
    return righe;
}

QStringList TestateLeft(const std::vector<RigaCampo> &Righe)
{
    QStringList testate;
    for (const RigaCampo &r : Righe)
        if (r.Mostra == mostra::TestataLeft)
            testate << r.Nome;
    return testate;
}

bool TabellaCollegata(const std::vector<RigaCampo> &Righe, const QString &Testata)
{
    for (size_t i = 0; i < Righe.size(); ++i) {
        if (!mostra::Testata(Righe[i].Mostra) || Righe[i].Nome != Testata)
            continue;
        // Only the link rows right after the header are read; the scan stops at the first row of
        // another kind.
        for (size_t k = i + 1; k < Righe.size() && Righe[k].Mostra == mostra::Collegamento; ++k) {
            const QString alias = Righe[k].Nome.left(1) + QLatin1Char('.');
            // The whole list is searched, link rows included, for a condition that starts with
            // that alias.
            for (const RigaCampo &r : Righe)
                if (r.Condizione.startsWith(alias))
                    return true;
        }
    }
    return false;
}

void EliminaTabella(TListaCampi &Lista, const QString &Testata)
{
    if (Testata.isEmpty())
        return;
    // The alias letter is the header's last character: "CLIENTI = B" gives 'B'. back() needs a
    // non-empty string, which is why the empty case returns above.
    const QChar lettera = Testata.back();
    int i = 0;
    while (i < Lista.Righe()) {
        const RigaCampo r = Lista.Riga(i);
        // The rows of the alias are those it qualifies; other headers stay.
        const bool elimina = mostra::Testata(r.Mostra) ? r.Nome == Testata
                                                       : NomeQualificato(r.Nome) && r.Nome[0] == lettera;
        // The index moves on only when a row stays, because Elimina shifts the later rows up by
        // one.
        if (elimina)
            Lista.Elimina(i);
        else
            ++i;
    }
}

bool AggiungiUnioneQuery(TListaCampi &Lista, const QString &NomeTabella)
{
    // The copy is taken before any mark changes, so the appended query keeps Mostrato where the
    // first query gets Affiancato.
    const std::vector<RigaCampo> copia = Lista.TutteLeRighe();
    if (std::none_of(copia.begin(), copia.end(), [](const RigaCampo &r) { return r.Mostra == mostra::Mostrato; }))
        return false;
    for (int i = 0; i < Lista.Righe(); ++i) {
        const int m = Lista.Riga(i).Mostra;
        if (m == mostra::Mostrato)
            Lista.ScriviMostra(i, mostra::Affiancato);
        // Marking stops at the first lock row, so queries already set beside are left alone.
        if (m == mostra::Blocco)
            break;
    }
    int numero = Lista.ProssimoNumero();
    Lista.Appendi({numero++, NomeTabella, mostra::TestataLeft, QStringLiteral("UNION")});
    for (const RigaCampo &r : copia) {
        const bool blocco = r.Mostra == mostra::Blocco;
        // Headers of joined tables stay as they are: the copy joins them too.
        Lista.Appendi({numero++, r.Nome, r.Mostra, blocco ? QStringLiteral("UNION") : r.Condizione});
        if (blocco)
            break;
    }
    return true;
}

bool EliminaUltimaQueryAffiancata(TListaCampi &Lista)
{
    int ultimoBlocco = -1;
    for (int i = Lista.Righe() - 1; i >= 0 && ultimoBlocco < 0; --i)
        if (Lista.Riga(i).Mostra == mostra::Blocco)
            ultimoBlocco = i;
    if (ultimoBlocco < 0)
        return false;
    Lista.Elimina(ultimoBlocco);
    // After the last lock row goes, rows are removed from the end until a lock row is last again.
    // This takes away the rows that followed it and its whole segment; with no earlier lock row,
    // the list empties.
    while (Lista.Righe() > 0 && Lista.Riga(Lista.Righe() - 1).Mostra != mostra::Blocco)
        Lista.Elimina(Lista.Righe() - 1);
    // Another query may still stand beside the first: then it keeps its marks.
    int primoBlocco = 0;
    while (primoBlocco < Lista.Righe() && Lista.Riga(primoBlocco).Mostra != mostra::Blocco)
        ++primoBlocco;
    // Rows after the first lock row mean another query still stands beside it. With locks at 5 and
    // 12 in 13 rows, 6 < 13 holds; with only the lock at 5 in 6 rows, 6 < 6 fails.
    if (primoBlocco + 1 < Lista.Righe())
        return true;
    CambiaMostraTutti(Lista, mostra::Affiancato, mostra::Mostrato);
    return false;
}

} // namespace melvorn::query
