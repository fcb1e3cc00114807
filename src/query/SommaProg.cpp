/*
 * Supports the SOMMAPROG and INTEROKVT procedures. It reads the CALC expressions of field-list
 * rows into the column to read, the new column's name and SOMMAPROG's sort list, and checks them
 * against the answer's columns in ColonneProcedura. It also maps answer columns to local-table
 * fields, adds numbers exactly in SommaProgressiva, and takes integer parts. TTabellaProcedura is
 * used in order: construct it, call Aggiungi once per row, then call Chiudi to hand over the rows.
 * If Chiudi is never reached, the destructor discards and deletes the table.
 */
#include "query/SommaProg.h"

#include "dbutil/FileRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/WorkTables.h"

#include <cmath>

namespace melvorn::query {

namespace {

// Characters that can belong to a name; EstraiNomeCampoSommaProg uses them to tell whether "AS "
// starts a word.
bool carattereNome(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The match ignores case and the first match wins; the result is -1 when no column matches.
int IndiceColonna(const std::vector<ColonnaRisposta> &Colonne, const QString &Nome)
{
    for (size_t i = 0; i < Colonne.size(); ++i)
        if (Colonne[i].Nome.compare(Nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Whether the row asks for the procedure: its CALC expression holds the
// word (running sums first, as the statement builder reads them).
QString EspressioneProcedura(Procedura P, const RigaCampo &Riga)
{
    const QString e = EstraiCalc(Riga.Condizione);
    const QString maiuscolo = e.toUpper();
    // If an expression holds both words, it counts only for SOMMAPROG. "SOMMAPROG(x) INTEROKVT"
    // gives the text for SommaProg and an empty string for Intero.
    const bool somma = maiuscolo.contains(QLatin1String("SOMMAPROG"));
    const bool intero = !somma && maiuscolo.contains(QLatin1String("INTEROKVT"));
    return (P == Procedura::SommaProg ? somma : intero) ? e : QString();
}

} // namespace

QString EliminaSpazzi(const QString &Testo)
{
    QString t = Testo;
    t.remove(QLatin1Char(' '));
    return t;
}

QString EstraiNomeCampoSommaProg(const QString &Espressione)
{
    const QString maiuscolo = Espressione.toUpper();
    // AS as a word of its own: "GAS " inside a name is no alias.
    qsizetype p = -1;
    // Each occurrence is tried in turn by restarting at i + 1. In "GAS AS T", the match at 1
    // follows G and is skipped, the one at 4 follows a blank, so p = 4 and the name is "T".
    for (qsizetype i = maiuscolo.indexOf(QLatin1String("AS ")); i >= 0; i = maiuscolo.indexOf(QLatin1String("AS "), i + 1)) {
        if (i == 0 || !carattereNome(maiuscolo[i - 1])) {
            p = i;
            break;
        }
    }
    // "XXXXXX" is never empty, so the caller's emptiness check only catches texts such as "AS )".
    if (p < 0)
        return QStringLiteral("XXXXXX");
    // The position found in the upper-case copy indexes the original, so the name keeps its case;
    // + 3 skips "AS ".
    QString nome = Espressione.mid(p + 3);
    const qsizetype chiusa = nome.indexOf(QLatin1Char(')'));
    if (chiusa >= 0)
        nome.truncate(chiusa);
    return EliminaSpazzi(nome);
}

QString ArgomentiProcedura(const QString &Espressione, const QString &Parola)
{
    // Only the first occurrence counts, and Parola must be upper case because the search runs on
    // an upper-cased copy.
    const qsizetype p = Espressione.toUpper().indexOf(Parola);
    if (p < 0)
        return {};
    // Characters before the first "(" are skipped, and the first ")" ends the collection. Without
    // "(" nothing is collected; without ")" everything to the end is collected. "SOMMAPROG( Imp ,
    // Data)" gives "Imp,Data".
    enum class Stato { Inizio, Nome, Fine } stato = Stato::Inizio;
    QString raccolto;
    for (qsizetype i = p + Parola.size(); i < Espressione.size() && stato != Stato::Fine; ++i) {
        const QChar c = Espressione[i];
        if (stato == Stato::Inizio) {
            if (c == QLatin1Char('('))
                stato = Stato::Nome;
        } else if (c == QLatin1Char(')')) {
            stato = Stato::Fine;
        } else {
            raccolto += c;
        }
    }
    return EliminaSpazzi(raccolto);
}

ArgomentiSommaProg EstraiNomeCampoDaSommare(const QString &Espressione)
{
    const QString argomenti = ArgomentiProcedura(Espressione, QStringLiteral("SOMMAPROG"));
    // Only the first comma splits: "Imp,Data,Ora" gives Campo "Imp" and Ordinamento "Data,Ora".
    const qsizetype virgola = argomenti.indexOf(QLatin1Char(','));
    if (virgola < 0)
        return {argomenti, QString()};
    return {argomenti.left(virgola), argomenti.mid(virgola + 1)};
}

QString EstraiNomeCampoDaCalcolareIntero(const QString &Espressione)
{
    return ArgomentiProcedura(Espressione, QStringLiteral("INTEROKVT"));
}

QString ParolaProcedura(Procedura P)
{
    return P == Procedura::SommaProg ? QStringLiteral("SOMMAPROG") : QStringLiteral("INTEROKVT");
}

QString CartellaProcedura(Procedura P)
{
    return P == Procedura::SommaProg ? QStringLiteral("QUERY\\RISPTMP\\SUMPROG") : QStringLiteral("QUERY\\RISPTMP\\INTERO");
}

QString TabellaProcedura(Procedura P)
{
    return P == Procedura::SommaProg ? QStringLiteral("SUMPROG.DB") : QStringLiteral("INTERO.DB");
}

ErroreProcedura::ErroreProcedura(const QString &Messaggio) : std::runtime_error(Messaggio.toStdString()) {}

std::vector<ColonnaProcedura> ColonneProcedura(Procedura P, const std::vector<RigaCampo> &Righe,
                                               const std::vector<ColonnaRisposta> &Colonne)
{
    std::vector<ColonnaProcedura> nuove;
    // This list grows with each new column, so a name repeated among the new columns is rejected
    // too. Field lookups use Colonne, so an expression cannot read a column that another
    // expression adds.
    std::vector<ColonnaRisposta> nomi = Colonne;
    for (const RigaCampo &r : Righe) {
        const QString e = EspressioneProcedura(P, r);
        if (e.isEmpty())
            continue;
        const QString campo = P == Procedura::SommaProg ? EstraiNomeCampoDaSommare(e).Campo
                                                        : EstraiNomeCampoDaCalcolareIntero(e);
        if (campo.isEmpty())
            throw ErroreProcedura(QStringLiteral("Manca il campo tra parentesi nell'espressione:\r\n") + e.trimmed());
        const int indice = IndiceColonna(Colonne, campo);
        if (indice < 0)
            throw ErroreProcedura(QStringLiteral("Campo '%1' non trovato").arg(campo));
        if (!db::isNumericKind(Colonne[size_t(indice)].Tipo))
            throw ErroreProcedura(QStringLiteral("Il campo '%1' non è numerico").arg(campo));
        const QString nome = EstraiNomeCampoSommaProg(e);
        if (nome.isEmpty())
            throw ErroreProcedura(QStringLiteral("Manca il nome del campo di risposta nell'espressione:\r\n")
                                  + e.trimmed());
        if (IndiceColonna(nomi, nome) >= 0)
            throw ErroreProcedura(QStringLiteral("Il campo '%1' è già presente nella risposta").arg(nome));
        // The Float kind and zero width here serve only the name check.
        nomi.push_back({nome, db::FieldKind::Float, 0});
        // Campo is the index into Colonne, the answer's own columns.
        nuove.push_back({nome, indice});
    }
    return nuove;
}

QString OrdinamentoSommaProg(const std::vector<RigaCampo> &Righe)
{
    QString ordinamento;
    for (const RigaCampo &r : Righe) {
        const QString e = EspressioneProcedura(Procedura::SommaProg, r);
        // Each later row overwrites the sort list, so the last SOMMAPROG row decides.
        if (!e.isEmpty())
            ordinamento = EstraiNomeCampoDaSommare(e).Ordinamento;
    }
    return ordinamento;
}

ColonnaRisposta ColonnaDaDescrizione(const db::ColumnInfo &Colonna)
{
    // An alias, when present, names the column instead of the field name.
    return {Colonna.alias.isEmpty() ? Colonna.name : Colonna.alias, Colonna.kind(), Colonna.displayWidth()};
}

db::LocalField CampoLocale(const ColonnaRisposta &Colonna, const db::ColumnInfo *Descrizione)
{
    db::LocalField f{Colonna.Nome, Colonna.Tipo, 0};
    switch (Colonna.Tipo) {
    case db::FieldKind::String: {
        // The description's length is preferred over the display width. A length of 300 gives a
        // Memo with size 0; a length of 0 gives size 1.
        const int lunghezza = Descrizione ? int(Descrizione->length) : Colonna.Larghezza;
        if (lunghezza > 255)
            f.kind = db::FieldKind::Memo;
        else
            f.size = std::max(1, lunghezza);
        break;
    }
    case db::FieldKind::Bcd: f.size = Descrizione ? -Descrizione->scale : 2; break;
    // Columns of unknown kind are kept as 255-character strings.
    case db::FieldKind::Unknown:
        f.kind = db::FieldKind::String;
        f.size = 255;
        break;
    default: break;
    }
    return f;
}

// m_esatta holds the exact sum times 10^m_scala. Adding 1.5 (15, scale 1) gives 15 at scale 1;
// adding integer 2 gives 20 + 15 = 35; adding 0.25 (25, scale 2) first raises the sum to 350 at
// scale 2, then 375, that is 3.75. Other kinds go to m_float.
void SommaProgressiva::Aggiungi(const db::Value &Valore)
{
    switch (Valore.type()) {
    case db::Value::Type::Null: return;
    case db::Value::Type::Int: {
        __int128 v = Valore.toInt64();
        for (int i = 0; i < m_scala; ++i)
            v *= 10;
        m_esatta += v;
        return;
    }
    case db::Value::Type::Decimal: {
        const db::Decimal d = Valore.toDecimal();
        for (; m_scala < d.scale; ++m_scala)
            m_esatta *= 10;
        __int128 v = d.value;
        for (int i = d.scale; i < m_scala; ++i)
            v *= 10;
        m_esatta += v;
        return;
    }
    default: m_float += Valore.toDouble(); return;
    }
}

double SommaProgressiva::Valore() const
{
    // One exact integer over an exact power of ten: the decimal's nearest double.
    constexpr __int128 esattiInDouble = __int128(1) << 53;
    // The fast path is used when the integer fits the 53 exact bits of a double and 10^m_scala is
    // exact, which holds up to 10^22. Dividing two exact doubles then rounds once. Otherwise long
    // double is divided by ten m_scala times. m_float is added last in both cases.
    if (m_esatta > -esattiInDouble && m_esatta < esattiInDouble && m_scala <= 22)
        return double(std::int64_t(m_esatta)) / std::pow(10.0, m_scala) + m_float;
    long double esatta = static_cast<long double>(m_esatta);
    for (int i = 0; i < m_scala; ++i)
        esatta /= 10;
    return double(esatta) + m_float;
}

// Every non-NULL result is a double. The decimal -3.75 (value -375, scale 2) becomes -37, then -3.
db::Value ParteIntera(const db::Value &Valore)
{
    if (Valore.isNull())
        return {};
    if (Valore.type() == db::Value::Type::Int)
        return double(Valore.toInt64());
    if (Valore.type() == db::Value::Type::Decimal) {
        const db::Decimal d = Valore.toDecimal();
        std::int64_t v = d.value;
        for (int i = 0; i < d.scale; ++i)
            v /= 10; // C++ division truncates toward zero
        return double(v);
    }
    return std::trunc(Valore.toDouble());
}

TTabellaProcedura::TTabellaProcedura(const QString &Cartella, const QString &Nome, std::vector<ColonnaRisposta> Colonne,
                                     const std::vector<db::LocalField> &Campi)
    : m_tabella(Cartella, Nome)
{
    dbutil::CreaDirectory(Cartella);
    dbutil::StatoTabella(m_tabella);
    // Held exclusively (emptied) or absent and closed: rebuilt or created,
    // held exclusively until it closes.
    m_tabella.createTableExclusive(Campi);
    // The name is read back from the table rather than copied from Nome.
    m_risposta.Nome = m_tabella.tableName();
    m_risposta.Colonne = std::move(Colonne);
}

TTabellaProcedura::~TTabellaProcedura()
{
    // After Chiudi the table is kept as written.
    if (m_chiusa)
        return;
    // Swallowing the error keeps a throwing destructor from ending the program, for example while
    // unwinding after a failed Aggiungi.
    try {
        m_tabella.discardAndClose();
        if (m_tabella.exists())
            m_tabella.deleteTable();
    } catch (const db::LocalTableError &) {
        // What is left of it is replaced by the next run that fills it.
    }
}

const QString &TTabellaProcedura::NomeTabella() const { return m_risposta.Nome; }

void TTabellaProcedura::Aggiungi(std::vector<db::Value> Riga)
{
    // The table is written first, so a row whose append throws is not kept in memory either.
    m_tabella.appendRow(Riga);
    m_risposta.Righe.push_back(std::move(Riga));
}

TabellaRisposta TTabellaProcedura::Chiudi()
{
    m_tabella.close();
    m_chiusa = true;
    // The answer is moved out, name included, so NomeTabella must be read before Chiudi, and
    // Chiudi is called once.
    return std::move(m_risposta);
}

} // namespace melvorn::query
