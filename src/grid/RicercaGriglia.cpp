/*
 * Writes the SQL text of the grid's searches and keeps the search dialog's stored place and
 * options. RigaCondizione, RigheOrdineRicerca and RigheRicercaGenerica return lines to append to a
 * statement: text values pass through ValoreRicerca and db::TestoSQL, dates through db::DataSQL.
 * LeggiPosizioneRicerca and SalvaPosizioneRicerca each open their own nowait transaction on the
 * row the ChiaveAspetto lines select; reading rolls back, saving commits.
 */
#include "grid/RicercaGriglia.h"

#include "dbutil/BufferedQuery.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Transaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace melvorn::grid {

namespace {

// A number as the engine reads it from text, with the decimal comma an
// Italian user types.
bool numero(const QString &testo)
{
    // Optional sign, then digits with an optional fraction after "." or ",", or a separator
    // followed by digits, with blanks allowed around: "12,5", ",5" and "12." match; "1e3", "" and
    // "1.2.3" do not.
    static const QRegularExpression forma(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return forma.match(testo).hasMatch();
}

QStringList righeChiave(const ChiaveAspetto &chiave) { return chiave.Righe(); }

// Same order as the valori array in SalvaPosizioneRicerca: X, Y, search type, order, Upper.
const std::array<QString, 5> kCampiPosizione{QStringLiteral("POSX"), QStringLiteral("POSY"),
                                             QStringLiteral("INFO3"), QStringLiteral("INFO1"),
                                             QStringLiteral("INFO4")};

// Keeps a value in the signed 16-bit range: 40000 becomes 32767, -40000 becomes -32768.
int piccolo(int v)
{
    return std::clamp(v, int(std::numeric_limits<std::int16_t>::min()), int(std::numeric_limits<std::int16_t>::max()));
}

// A stored radio choice: null gives 0, the number is rounded (1.6 gives 2), and anything outside
// 0..2 (such as 3 or -1) gives 0.
int scelta(const db::Value &v)
{
    if (v.isNull())
        return 0;
    const long long n = qRound64(v.toDouble());
    return n >= 0 && n <= 2 ? int(n) : 0;
}

} // namespace

TipoCampoRicerca TipoCampoRicercaDi(db::FieldKind kind)
{
    switch (kind) {
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::LargeInt:
    case db::FieldKind::Float:
    case db::FieldKind::Bcd: return TipoCampoRicerca::Numero;
    case db::FieldKind::Date:
    case db::FieldKind::DateTime: return TipoCampoRicerca::Data;
    case db::FieldKind::Blob: return TipoCampoRicerca::Blob;
    default: return TipoCampoRicerca::Testo;
    }
}

// The check is case-insensitive, and any line holding WHERE anywhere decides.
QString Congiunzione(const QStringList &sql)
{
    for (const QString &riga : sql)
        if (riga.toUpper().contains(QLatin1String("WHERE")))
            return QStringLiteral("AND");
    return QStringLiteral("WHERE");
}

QString ValoreRicerca(const QString &testo)
{
    return QString(testo).replace(QLatin1Char('\''), QChar(0x00B4));
}

// The length test runs first, so "1/3/2024" fails at once; "31/02/2024" fails as an invalid date,
// and "30/12/1899" fails the bound.
std::optional<QDate> DataRicerca(const QString &testo)
{
    if (testo.size() != 10)
        return std::nullopt;
    const QDate d = QDate::fromString(testo, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid() || d <= QDate(1899, 12, 30))
        return std::nullopt;
    return d;
}

std::optional<QString> RigaCondizione(const QString &connettore, const ParametriRicerca &p)
{
    if (p.Tipo == TipoCampoRicerca::Data) {
        // Both dates are checked before anything is written.
        std::optional<QDate> d1, d2;
        if (!p.Data1.isEmpty() && !(d1 = DataRicerca(p.Data1)))
            return std::nullopt;
        if (!p.Data2.isEmpty() && !(d2 = DataRicerca(p.Data2)))
            return std::nullopt;
        // With no first date there is no condition, even when a valid second date was typed.
        if (!d1)
            return QString();
        QString riga = connettore + QStringLiteral("(") + p.Espressione + QStringLiteral(" >= ") + db::DataSQL(*d1)
            + QStringLiteral(")");
        // A date-time range ends before the day after d2, which keeps the
        // whole of its last day.
        if (d2 && p.DataOra)
            riga += QStringLiteral("AND(") + p.Espressione + QStringLiteral(" < ") + db::DataSQL(d2->addDays(1))
                + QStringLiteral(")");
        else if (d2)
            riga += QStringLiteral("AND(") + p.Espressione + QStringLiteral(" <= ") + db::DataSQL(*d2)
                + QStringLiteral(")");
        return riga;
    }
    // An empty text gives no condition before the number check runs.
    if (p.Testo.isEmpty())
        return QString();
    QString valore = p.Testo;
    QString espressione = p.Espressione;
    // The number check applies only to ">="; for either LIKE the text is taken as typed. "12,5"
    // becomes 12.5 and is compared as >= 12.5.
    if (p.Tipo == TipoCampoRicerca::Numero) {
        if (p.TipoRicerca == 0 && !numero(valore))
            return std::nullopt;
        valore.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (p.Upper && p.Tipo == TipoCampoRicerca::Testo) {
        valore = valore.toUpper();
        espressione = QStringLiteral("UPPER(") + espressione + QStringLiteral(")");
    }
    // Apostrophes are replaced after upper-casing, so the literal is built from the final text.
    valore = ValoreRicerca(valore);
    const QString percento(QLatin1Char('%'));
    QString confronto;
    switch (p.TipoRicerca) {
    case 1: confronto = QStringLiteral(" LIKE ") + db::TestoSQL(percento + valore + percento); break;
    case 2: confronto = QStringLiteral(" LIKE ") + db::TestoSQL(valore + percento); break;
    default: confronto = QStringLiteral(" >= ") + db::TestoSQL(valore); break;
    }
    return connettore + QStringLiteral("(") + espressione + confronto + QStringLiteral(")");
}

// Sorts on the same UPPER() form the condition compares, and only for Testo fields.
QStringList RigheOrdineRicerca(int ordine, const ParametriRicerca &p)
{
    if (ordine != 1 && ordine != 2)
        return {};
    const bool upper = p.Upper && p.Tipo == TipoCampoRicerca::Testo;
    const QString discendente = ordine == 2 ? QStringLiteral(" DESC") : QString();
    if (upper)
        return {QStringLiteral("ORDER BY UPPER(") + p.Espressione + QStringLiteral(")") + discendente};
    return {QStringLiteral("ORDER BY ") + p.Espressione + discendente};
}

// The text is upper-cased before replacing apostrophes. For fields A.X (text) and A.Y (number),
// text "ros" and a statement without WHERE, the result is WHERE(, then (A.X CONTAINING the
// TestoSQL of ROS), then OR(A.Y CONTAINING the same), then ); with the text "però", A.Y is left
// out.
QStringList RigheRicercaGenerica(const QStringList &sqlIniziale, const std::vector<CampoGenerico> &campi,
                                 const QString &testo)
{
    const QString valore = ValoreRicerca(testo.toUpper());
    const bool ascii = std::all_of(valore.begin(), valore.end(), [](QChar c) { return c.unicode() < 128; });
    QStringList origini;
    for (const CampoGenerico &c : campi)
        if (!c.Origine.isEmpty() && (c.Testo || ascii))
            origini << c.Origine;
    if (origini.isEmpty())
        return {};
    QStringList righe{Congiunzione(sqlIniziale) == QLatin1String("WHERE") ? QStringLiteral("WHERE(")
                                                                          : QStringLiteral("AND(")};
    for (const QString &origine : origini)
        righe << (righe.size() == 1 ? QStringLiteral("(") : QStringLiteral("OR(")) + origine
                + QStringLiteral(" CONTAINING ") + db::TestoSQL(valore) + QStringLiteral(")");
    righe << QStringLiteral(")");
    return righe;
}

// Reads the first row the key selects; X and Y are cut to int, and Upper is true only when INFO4
// is exactly 1. The transaction only reads, so it is rolled back.
std::optional<PosizioneRicerca> LeggiPosizioneRicerca(db::Database &db, const QString &tabella,
                                                      const ChiaveAspetto &chiave)
{
    db::Transaction tr(db, db::kConcurrencyNowait);
    db::BufferedQuery q(tr);
    q.setSql(QStringList{QStringLiteral("SELECT * FROM \"%1\"").arg(tabella)} + righeChiave(chiave));
    q.open();
    std::optional<PosizioneRicerca> p;
    if (!q.isEmpty()) {
        p.emplace();
        p->X = int(q.field(QStringLiteral("POSX")).toInt64());
        p->Y = int(q.field(QStringLiteral("POSY")).toInt64());
        p->TipoRicerca = scelta(q.field(QStringLiteral("INFO3")));
        p->Upper = !q.field(QStringLiteral("INFO4")).isNull() && q.field(QStringLiteral("INFO4")).toInt64() == 1;
        p->Ordine = scelta(q.field(QStringLiteral("INFO1")));
    }
    q.close();
    tr.rollback();
    return p;
}

// Values are clamped before comparing, so a stored 32767 equals a requested X of 40000 and nothing
// is written. A null or a differing column rewrites all five; a missing row is appended with its
// three key columns. The commit runs even when nothing changed.
bool SalvaPosizioneRicerca(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                           const PosizioneRicerca &p)
{
    db::Transaction tr(db, db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    db::BufferedQuery q(tr);
    q.setSql(QStringList{QStringLiteral("SELECT * FROM \"%1\"").arg(tabella)} + righeChiave(chiave));
    q.open();
    const std::array<int, 5> valori{piccolo(p.X), piccolo(p.Y), p.TipoRicerca, p.Ordine, p.Upper ? 1 : 0};
    const bool esiste = !q.isEmpty();
    bool cambiata = !esiste;
    for (size_t i = 0; i < valori.size() && !cambiata; ++i) {
        const db::Value &v = q.field(kCampiPosizione[i]);
        cambiata = v.isNull() || qRound64(v.toDouble()) != valori[i];
    }
    if (cambiata) {
        db::UpdateSql update;
        db::ImpostaUpdateSQL(q, tabella, QStringLiteral("UPDATE"), update);
        db::ImpostaUpdateSQL(q, tabella, QStringLiteral("INSERT"), update);
        // The key lines go into the modify statement so an UPDATE reaches only this key's row.
        update.modifySql += righeChiave(chiave);
        q.setUpdateObject(&update);
        if (esiste) {
            q.edit();
        } else {
            q.append();
            q.setValue(QStringLiteral("CODICEPROGETTO"), chiave.Progetto);
            q.setValue(QStringLiteral("CODICESITUAZIONE"), chiave.Situazione);
            q.setValue(QStringLiteral("CODICEUTENTE"), chiave.Utente);
        }
        for (size_t i = 0; i < valori.size(); ++i)
            q.setValue(kCampiPosizione[i], valori[i]);
        q.post();
    }
    q.close();
    guard.commit();
    return cambiata;
}

} // namespace melvorn::grid
