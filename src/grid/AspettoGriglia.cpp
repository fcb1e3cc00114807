/*
 * Reads and writes a grid's stored layout. There are general settings per user and project, and
 * one row per column, holding width, position, title, sort code, visibility, colour and origin,
 * keyed by situation, user and project. LeggiOrdinamento turns the stored sort codes into a
 * StatoOrdinamento. RigheOrderBy turns that state into ORDER BY lines checked against the live
 * query's columns. SalvaAspetto writes the columns back: it updates rows in place when the field
 * list is unchanged and otherwise deletes and reinserts them all. Reads run in their own read-only
 * transactions and end with a rollback; the save runs in one write transaction committed through a
 * guard.
 */
#include "grid/AspettoGriglia.h"

#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"


namespace melvorn::grid {

namespace {

// Settings are read in read-only, read-committed transactions: the engine
// starts them already committed, which keeps every opening light.
constexpr db::TpbSet kLettura{db::Tpb::Read, db::Tpb::ReadCommitted, db::Tpb::RecVersion, db::Tpb::Nowait};

// NULL gives an empty optional, and any other value goes through the given reader, such as
// &db::FieldRef::asInt. This lets callers tell an unset value from a zero.
template <typename T>
std::optional<T> opzionale(const db::FieldRef &f, T (db::FieldRef::*leggi)() const)
{
    if (f.isNull())
        return std::nullopt;
    return (f.*leggi)();
}

std::uint32_t coloreODefault(const db::FieldRef &f, std::uint32_t predefinito)
{
    // NULL and 0 both keep the default. Any other value is reinterpreted as unsigned, so a
    // negative stored number becomes a large uint32.
    return f.isNull() || f.asInt() == 0 ? predefinito : std::uint32_t(f.asInt());
}

// An origin written by older programs may carry quoted names ("T"."C").
QString origineNormalizzata(const QString &origine)
{
    // The result is upper-cased as well, so "t"."c" and T.C compare equal.
    return QString(origine).remove(QLatin1Char('"')).toUpper();
}

// Characters a text column holds: its byte length over the bytes a
// character of its set may take (UNICODE_FSS 3, UTF8 4, single-byte sets 1).
int caratteri(const db::ColumnInfo &c)
{
    // Integer division drops any remainder: a 40-byte UTF8 column holds 10 characters, and a
    // 40-byte single-byte column holds 40.
    switch (c.charSet) {
    case 3: return int(c.length / 3);
    case 4: return int(c.length / 4);
    default: return int(c.length);
    }
}

const db::ColumnInfo *colonna(const std::vector<db::ColumnInfo> &colonne, const char *nome)
{
    for (const db::ColumnInfo &c : colonne)
        if (c.name.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString taglia(const QString &testo, const db::ColumnInfo *c)
{
    // Cuts the text to the column's character width so it fits the column. Without column info the
    // text passes through whole.
    return c ? testo.left(caratteri(*c)) : testo;
}

// Code 2 or any negative code means descending (2); every other code means ascending (1). For
// example, -1 gives 2 and 1 gives 1.
int direzioneDaCodice(int codice) { return codice == 2 || codice < 0 ? 2 : 1; }

} // namespace

QStringList ChiaveAspetto::Righe() const
{
    // These three lines select one layout. The values go into the text as literal numbers, and
    // every statement that reads, updates or deletes a layout appends them.
    return {QStringLiteral("WHERE (CodiceSituazione=%1)").arg(Situazione),
            QStringLiteral("AND (CodiceUtente=%1)").arg(Utente),
            QStringLiteral("AND (CodiceProgetto=%1)").arg(Progetto)};
}

std::optional<QString> CampiPersonalizzati::Decodifica(const QString &campo) const
{
    // Names are compared without regard to case. A name with no decoding at the same index still
    // returns an empty string, not an empty optional.
    for (qsizetype i = 0; i < Nomi.size(); ++i)
        if (Nomi[i].compare(campo, Qt::CaseInsensitive) == 0)
            return Decodifiche.value(i);
    return std::nullopt;
}

QString CampiPersonalizzati::Espressione(const QString &campo, const QString &origine) const
{
    // Precedence: the custom decoding first, then the origin in upper case, then the bare field
    // name.
    if (auto d = Decodifica(campo))
        return *d;
    if (!origine.isEmpty())
        return origine.toUpper();
    return campo;
}

std::optional<int> StatoOrdinamento::Codice(const QString &campo) const
{
    const QString nome = campo.toUpper();
    // In mode 1 a single field is sorted and its code is the direction, 1 or 2. In mode 2 the k-th
    // key gets 10·(k+1), negated when descending, so three keys with the third descending give 10,
    // 20 and -30. A field that is not sorted gets no code.
    if (Modo == 1 && !Campo.isEmpty() && Campo.toUpper() == nome)
        return Direzione;
    if (Modo == 2)
        for (size_t k = 0; k < Chiavi.size(); ++k)
            if (Chiavi[k].Campo.toUpper() == nome)
                return int(10 * (k + 1)) * (Chiavi[k].Direzione == 2 ? -1 : 1);
    return std::nullopt;
}

ImpostazioniGriglia LeggiImpostazioni(db::Database &db, const QString &tabella, int utente, int progetto)
{
    // The defaults in ImpostazioniGriglia stay when the user has no row for this project.
    ImpostazioniGriglia imp;
    db::Transaction tr(db, kLettura);
    db::Statement st(tr, QStringList{QStringLiteral("SELECT * FROM ") + db::NomeSQL(tabella),
                                      QStringLiteral("WHERE (CodiceUtente=%1)").arg(utente),
                                      QStringLiteral("AND (CodiceProgetto=%1)").arg(progetto)});
    st.execute();
    if (st.fetch()) {
        imp.ColoreRecordSelezionato = coloreODefault(st.field(QStringLiteral("COLORERECORDSELEZ")), imp.ColoreRecordSelezionato);
        imp.ColoreCampiIndicizzati = coloreODefault(st.field(QStringLiteral("COLORECAMPIINDIC")), imp.ColoreCampiIndicizzati);
        imp.ColoreCampoOrdinamento = coloreODefault(st.field(QStringLiteral("COLORECAMPOORD")), imp.ColoreCampoOrdinamento);
        // Only a stored value of 1 turns a flag on.
        imp.TimerRicerca = st.field(QStringLiteral("ABILITATIMERRIC")).asInt() == 1;
        imp.RicercaF5Sempre = st.field(QStringLiteral("ABILITARICF5SEMPRE")).asInt() == 1;
    }
    st.close();
    // Nothing was written, so the transaction is rolled back rather than committed.
    tr.rollback();
    return imp;
}

std::optional<bool> LeggiMemPosDisabilitata(db::Database &db, int utente)
{
    db::Transaction tr(db, kLettura);
    db::Statement st(tr, QStringList{QStringLiteral("SELECT"), QStringLiteral("  TESTO"), QStringLiteral("FROM"),
                                      QStringLiteral("  TABX"), QStringLiteral("WHERE"),
                                      QStringLiteral("  NOME='DisabilitaMemPosGriglie'"), QStringLiteral("  AND"),
                                      QStringLiteral("  UTENTE=%1").arg(utente)});
    st.execute();
    // Stays empty when TABX has no such row for the user. Otherwise it is true only when the
    // trimmed text reads as the number 1: " 1 " gives true, while "2" or a word gives false.
    std::optional<bool> disabilitata;
    if (st.fetch()) {
        bool numero = false;
        const int valore = st.field(0).asString().trimmed().toInt(&numero);
        disabilitata = numero && valore == 1;
    }
    st.close();
    tr.rollback();
    return disabilitata;
}

void LeggiOrdinamento(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                      const CampiPersonalizzati &personalizzati, StatoOrdinamento &s)
{
    db::Transaction tr(db, kLettura);
    const QStringList conCodice = QStringList{QStringLiteral("SELECT * FROM ") + db::NomeSQL(tabella)} + chiave.Righe()
        + QStringList{QStringLiteral("AND (Ordinamento IS NOT NULL)")};
    auto espressione = [&](db::Statement &st) {
        const QString campo = st.field(QStringLiteral("NOMECAMPO")).asString();
        if (auto d = personalizzati.Decodifica(campo))
            return *d;
        const QString origine = st.field(QStringLiteral("ORIGINE")).asString();
        return origine.isEmpty() ? campo : origine;
    };
    auto posizione = [](db::Statement &st) {
        const db::FieldRef f = st.field(QStringLiteral("POSIZIONE"));
        return f.isNull() ? -1 : f.asInt();
    };

    // Mode 0 means the mode is still unknown. A stored code whose absolute value is above 2 can
    // come only from multi-key sorting, so finding one selects mode 2; otherwise mode 1 is used.
    if (s.Modo == 0) {
        db::Statement st(tr, conCodice + QStringList{QStringLiteral("AND (ABS(Ordinamento)>'2')")});
        st.execute();
        s.Modo = st.fetch() ? 2 : 1;
    }
    if (s.Modo == 2) {
        // Rows are ordered by the absolute code so the keys come back in priority order: 10, -20,
        // 30 give the first, second and third key.
        db::Statement st(tr, QStringList{QStringLiteral("SELECT ABS(Ordinamento) AS ORD,Ordinamento,NomeCampo,Origine,Posizione FROM ")
                                              + db::NomeSQL(tabella)}
                                  + chiave.Righe()
                                  + QStringList{QStringLiteral("AND (Ordinamento IS NOT NULL) ORDER BY ORD")});
        st.execute();
        s.Chiavi.clear();
        while (st.fetch()) {
            const int codice = st.field(QStringLiteral("ORDINAMENTO")).asInt();
            // A code of 0 marks no sort key, so the row is skipped.
            if (codice == 0)
                continue;
            s.Chiavi.push_back(ChiaveOrdinamento{st.field(QStringLiteral("NOMECAMPO")).asString().toUpper(),
                                                 espressione(st), posizione(st), codice < 1 ? 2 : 1});
        }
    } else {
        db::Statement st(tr, conCodice);
        st.execute();
        // In single mode only the first row with a code is used. A code of 0 there leaves the
        // state as it was.
        if (st.fetch()) {
            const int codice = st.field(QStringLiteral("ORDINAMENTO")).asInt();
            if (codice != 0) {
                s.Direzione = direzioneDaCodice(codice);
                s.Campo = st.field(QStringLiteral("NOMECAMPO")).asString().toUpper();
                s.Origine = espressione(st);
                s.Posizione = posizione(st);
            }
        } else {
            // No stored sort field: an empty Campo tells RigheOrderBy that no single field is
            // sorted.
            s.Campo.clear();
        }
    }
    tr.rollback();
}

QString ChiavePrimaria(db::Transaction &tr, const QString &tabella)
{
    // Reads the primary-key columns from the system tables in key order. The LEFT JOIN can yield
    // NULL field names, which are skipped below.
    db::Statement st(tr, QStringList{QStringLiteral("SELECT B.RDB$FIELD_NAME"),
                                     QStringLiteral("FROM RDB$RELATION_CONSTRAINTS A LEFT JOIN"),
                                     QStringLiteral("RDB$INDEX_SEGMENTS B ON"),
                                     QStringLiteral("(A.RDB$INDEX_NAME=B.RDB$INDEX_NAME)"),
                                     QStringLiteral("WHERE (A.RDB$RELATION_NAME=") + db::TestoSQL(tabella) + QStringLiteral(")"),
                                     QStringLiteral("AND(A.RDB$CONSTRAINT_TYPE='PRIMARY KEY')"),
                                     QStringLiteral("ORDER BY B.RDB$FIELD_POSITION")});
    st.execute();
    QStringList campi;
    while (st.fetch())
        if (!st.field(0).isNull())
            campi << tabella + QLatin1Char('.') + st.field(0).asString().remove(QLatin1Char(' '));
    return campi.join(QLatin1Char(','));
}

QStringList RigheOrderBy(const StatoOrdinamento &s, const CampiPersonalizzati &personalizzati,
                         db::Transaction &tr, const QString &sqlSonda, const QString &tabellaPrincipale)
{
    // The statement is prepared once, only when a key needs it. A stored
    // origin only finds the column: what goes into ORDER BY is the origin the
    // engine gives the live column (a stored one may be spelt so that the
    // engine no longer takes it, such as "t"."c"), or a custom field's
    // decoding, as the grid's own sort writes them.
    std::optional<std::vector<std::pair<QString, QString>>> vive; // normalised, as written
    // A custom decoding wins outright and never needs the probe. Otherwise the probe is prepared
    // on first use and its columns are cached as pairs of normalised and written forms. A stored
    // key that matches no live column gives an empty result and is left out of ORDER BY.
    auto espressioneViva = [&](const QString &campo, const QString &espressione) -> std::optional<QString> {
        if (auto d = personalizzati.Decodifica(campo))
            return *d;
        if (!vive) {
            // Only columns() is asked of the probe; it is never executed here.
            db::Statement sonda(tr, sqlSonda);
            vive.emplace();
            for (const db::ColumnInfo &c : sonda.columns()) {
                const QString viva = personalizzati.Espressione(c.alias, c.origin());
                vive->emplace_back(origineNormalizzata(viva), viva);
            }
        }
        const QString cercata = origineNormalizzata(espressione);
        for (const auto &[normalizzata, viva] : *vive)
            if (normalizzata == cercata)
                return viva;
        return std::nullopt;
    };
    auto discendente = [](int direzione) { return direzione == 2 ? QStringLiteral(" DESC") : QString(); };

    QStringList righe;
    // The cases are tried in order: a single sort field, then a list of keys, then, when neither
    // holds any field, the main table's primary key as a fixed order. A field whose column is gone
    // gives no line at all.
    if (s.Modo == 1 && !s.Campo.isEmpty()) {
        if (const auto e = espressioneViva(s.Campo, s.Origine))
            righe << QStringLiteral("ORDER BY ") + *e + discendente(s.Direzione);
    } else if (s.Modo == 2 && !s.Chiavi.empty()) {
        for (const ChiaveOrdinamento &k : s.Chiavi)
            if (const auto e = espressioneViva(k.Campo, k.Espressione))
                righe << (righe.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(",")) + *e
                        + discendente(k.Direzione);
    } else if (s.Campo.isEmpty() && s.Chiavi.empty() && !tabellaPrincipale.isEmpty()) {
        const QString chiave = ChiavePrimaria(tr, tabellaPrincipale);
        if (!chiave.isEmpty())
            righe << QStringLiteral("ORDER BY ") + chiave;
    }
    return righe;
}

namespace {

QStringList selectAspetto(const QString &tabella, const ChiaveAspetto &chiave)
{
    // Rows are ordered by Posizione so they come back in column order, which diverso compares
    // index by index.
    return QStringList{QStringLiteral("SELECT * FROM ") + db::NomeSQL(tabella)} + chiave.Righe()
        + QStringList{QStringLiteral("ORDER BY Posizione")};
}

std::vector<RigaAspetto> leggiRighe(db::Statement &st)
{
    std::vector<RigaAspetto> righe;
    st.execute();
    while (st.fetch()) {
        RigaAspetto r;
        r.NomeCampo = st.field(QStringLiteral("NOMECAMPO")).asString();
        r.Larghezza = opzionale(st.field(QStringLiteral("LARGHEZZA")), &db::FieldRef::asDouble);
        r.Posizione = opzionale(st.field(QStringLiteral("POSIZIONE")), &db::FieldRef::asInt);
        r.NomeColonna = opzionale(st.field(QStringLiteral("NOMECOLONNA")), &db::FieldRef::asString);
        r.Ordinamento = opzionale(st.field(QStringLiteral("ORDINAMENTO")), &db::FieldRef::asInt);
        r.Visibile = opzionale(st.field(QStringLiteral("VISIBILE")), &db::FieldRef::asInt);
        r.ColoreColonna = opzionale(st.field(QStringLiteral("COLORECOLONNA")), &db::FieldRef::asInt);
        r.Origine = st.field(QStringLiteral("ORIGINE")).asString();
        righe.push_back(std::move(r));
    }
    st.close();
    return righe;
}

bool diverso(const std::vector<RigaAspetto> &righe, const std::vector<ColonnaAspetto> &colonne,
             const StatoOrdinamento &s)
{
    // Returns true at the first difference in row count, field name, position (which must equal
    // the index), a missing width, the rounded width (a stored 80.4 matches a shown 80), or a sort
    // code. Titles, visibility, colours and origins are not compared here.
    if (righe.size() != colonne.size())
        return true;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaAspetto &r = righe[i];
        const ColonnaAspetto &c = colonne[i];
        if (r.NomeCampo != c.NomeCampo.toUpper() || r.Posizione != int(i) || !r.Larghezza
            || qRound(*r.Larghezza) != c.Larghezza)
            return true;
    }
    // Only fields that have a sort code in the state are checked against the stored code.
    for (const RigaAspetto &r : righe) {
        const std::optional<int> atteso = s.Codice(r.NomeCampo);
        if (atteso && r.Ordinamento != atteso)
            return true;
    }
    return false;
}

} // namespace

std::vector<RigaAspetto> LeggiAspetto(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave)
{
    db::Transaction tr(db, kLettura);
    db::Statement st(tr, selectAspetto(tabella, chiave));
    std::vector<RigaAspetto> righe = leggiRighe(st);
    tr.rollback();
    return righe;
}

bool SalvaAspetto(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                  const std::vector<ColonnaAspetto> &colonne, const StatoOrdinamento &s)
{
    db::Transaction tr(db, db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    db::Statement sel(tr, selectAspetto(tabella, chiave));
    const std::vector<RigaAspetto> righe = leggiRighe(sel);
    // When nothing differs, it returns false before any write.
    if (!diverso(righe, colonne, s))
        return false;
    // The SELECT's column info gives the declared lengths that taglia cuts to.
    const std::vector<db::ColumnInfo> &dichiarate = sel.columns();
    const db::ColumnInfo *lunghezzaCampo = colonna(dichiarate, "NOMECAMPO");
    const db::ColumnInfo *lunghezzaOrigine = colonna(dichiarate, "ORIGINE");
    const db::ColumnInfo *lunghezzaTitolo = colonna(dichiarate, "NOMECOLONNA");

    // The rows as the store leaves them, in order.
    std::vector<RigaAspetto> nuove;
    nuove.reserve(colonne.size());
    for (size_t i = 0; i < colonne.size(); ++i) {
        const ColonnaAspetto &c = colonne[i];
        RigaAspetto r;
        // Field names and origins are stored in upper case, matching how they are read and
        // compared. Texts are cut to the width of their column.
        r.NomeCampo = taglia(c.NomeCampo, lunghezzaCampo).toUpper();
        r.Larghezza = double(c.Larghezza);
        r.Posizione = int(i);
        r.NomeColonna = taglia(c.Titolo, lunghezzaTitolo);
        r.Ordinamento = s.Codice(c.NomeCampo);
        r.Visibile = c.Visibile ? 1 : 0;
        r.ColoreColonna = std::int32_t(c.Colore);
        r.Origine = taglia(c.Origine, lunghezzaOrigine).toUpper();
        nuove.push_back(std::move(r));
    }
    auto assegna = [](db::Statement &st, const RigaAspetto &r) {
        st.param(QStringLiteral("NOMECAMPO")) = r.NomeCampo;
        st.param(QStringLiteral("ORIGINE")) = r.Origine;
        // nuove sets every one of these optionals, so dereferencing them cannot fail. A missing
        // sort code becomes an empty db::Value.
        st.param(QStringLiteral("POSIZIONE")) = *r.Posizione;
        st.param(QStringLiteral("LARGHEZZA")) = *r.Larghezza;
        st.param(QStringLiteral("NOMECOLONNA")) = *r.NomeColonna;
        st.param(QStringLiteral("COLORECOLONNA")) = *r.ColoreColonna;
        st.param(QStringLiteral("VISIBILE")) = *r.Visibile;
        st.param(QStringLiteral("ORDINAMENTO")) = r.Ordinamento ? db::Value(*r.Ordinamento) : db::Value();
    };

    // The same fields in the same places: only the rows that change are
    // written (a title click changes one or two sort codes). An empty text
    // read back may have been a NULL, so its row is written all the same.
    bool stessiCampi = righe.size() == nuove.size();
    for (size_t i = 0; stessiCampi && i < righe.size(); ++i)
        stessiCampi = righe[i].NomeCampo == nuove[i].NomeCampo && righe[i].Posizione == nuove[i].Posizione;
    if (stessiCampi) {
        std::optional<db::Statement> aggiorna;
        for (size_t i = 0; i < righe.size(); ++i) {
            const RigaAspetto &r = righe[i];
            const RigaAspetto &n = nuove[i];
            // A row is skipped only when every stored value matches and neither the title nor the
            // origin is empty.
            if (r.Larghezza == n.Larghezza && r.NomeColonna == n.NomeColonna && !n.NomeColonna->isEmpty()
                && r.Ordinamento == n.Ordinamento && r.Visibile == n.Visibile && r.ColoreColonna == n.ColoreColonna
                && r.Origine == n.Origine && !n.Origine.isEmpty())
                continue;
            // The UPDATE is prepared only when the first row that needs it appears. If no row
            // needs it, nothing runs, but the transaction is still committed and true is returned.
            if (!aggiorna)
                aggiorna.emplace(tr, QStringList{QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET"),
                                                 QStringLiteral("LARGHEZZA=:LARGHEZZA,"),
                                                 QStringLiteral("POSIZIONE=:POSIZIONE,"),
                                                 QStringLiteral("NOMECOLONNA=:NOMECOLONNA,"),
                                                 QStringLiteral("ORDINAMENTO=:ORDINAMENTO,"),
                                                 QStringLiteral("VISIBILE=:VISIBILE,"),
                                                 QStringLiteral("COLORECOLONNA=:COLORECOLONNA,"),
                                                 QStringLiteral("ORIGINE=:ORIGINE")}
                                     + chiave.Righe() + QStringList{QStringLiteral("AND (NOMECAMPO=:NOMECAMPO)")});
            assegna(*aggiorna, n);
            aggiorna->execute();
        }
        guard.commit();
        return true;
    }

    // Otherwise the layout is replaced whole, in this same transaction: every row for the key is
    // deleted, then one row is inserted per column in position order.
    db::Statement cancella(tr, QStringList{QStringLiteral("DELETE FROM ") + db::NomeSQL(tabella)} + chiave.Righe());
    cancella.execute();

    // The key values go into the text as literals; the per-column values are parameters that
    // assegna sets before each execute.
    db::Statement inserisci(tr, QStringList{
        QStringLiteral("INSERT INTO ") + db::NomeSQL(tabella) + QStringLiteral("("), QStringLiteral("CODICEPROGETTO,"),
        QStringLiteral("CODICESITUAZIONE,"), QStringLiteral("CODICEUTENTE,"), QStringLiteral("NOMECAMPO,"),
        QStringLiteral("LARGHEZZA,"), QStringLiteral("POSIZIONE,"), QStringLiteral("NOMECOLONNA,"),
        QStringLiteral("ORDINAMENTO,"), QStringLiteral("VISIBILE,"), QStringLiteral("COLORECOLONNA,"),
        QStringLiteral("ORIGINE"), QStringLiteral(")"), QStringLiteral("VALUES("),
        QStringLiteral("%1,").arg(chiave.Progetto), QStringLiteral("%1,").arg(chiave.Situazione),
        QStringLiteral("%1,").arg(chiave.Utente), QStringLiteral(":NOMECAMPO,"), QStringLiteral(":LARGHEZZA,"),
        QStringLiteral(":POSIZIONE,"), QStringLiteral(":NOMECOLONNA,"), QStringLiteral(":ORDINAMENTO,"),
        QStringLiteral(":VISIBILE,"), QStringLiteral(":COLORECOLONNA,"), QStringLiteral(":ORIGINE"),
        QStringLiteral(")")});
    for (const RigaAspetto &n : nuove) {
        assegna(inserisci, n);
        inserisci.execute();
    }
    guard.commit();
    return true;
}

} // namespace melvorn::grid
