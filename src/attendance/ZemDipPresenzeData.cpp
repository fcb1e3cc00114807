/*
 * Maps attendance records to ZEMDIP_PRESENZE rows. perColonna lists the 57 columns once, in table
 * order, and every other part walks it in step: nomiColonne builds the insert's column and
 * parameter lists, TZemDipPresenzeColonne caches each column's index in a statement, CaricaDaCampi
 * reads fields by those indices, and Inserisci binds parameters by the same position.
 * TZemDipPresenzeDataAccess prepares each statement (insert, ID generator, delete, exists) on
 * first use in the caller's transaction and then reuses it. Delete and exists share one key:
 * company code, employee number, year and month.
 */
#include "attendance/ZemDipPresenzeData.h"

#include "attendance/AnnoMese.h"
#include "attendance/Orario.h"
#include "attendance/ZemDipData.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QStringList>

#include <limits>

namespace melvorn::attendance {

namespace {

// Columns written even when empty or 0.
enum class Scrittura { NullSeVuoto, Sempre };

// perColonna indexes these name arrays with NumeroTurni and NumeroGiustificativi; each array holds
// one name per index.
constexpr const char *kEntrata[] = {"ORARIO_ENTRATA_1", "ORARIO_ENTRATA_2", "ORARIO_ENTRATA_3", "ORARIO_ENTRATA_4"};
constexpr const char *kUscita[] = {"ORARIO_USCITA_1", "ORARIO_USCITA_2", "ORARIO_USCITA_3", "ORARIO_USCITA_4"};
constexpr const char *kCodGiust[] = {"COD_GIUST_1", "COD_GIUST_2", "COD_GIUST_3", "COD_GIUST_4", "COD_GIUST_5", "COD_GIUST_6"};
constexpr const char *kOreGiust[] = {"ORE_GIUST_1", "ORE_GIUST_2", "ORE_GIUST_3", "ORE_GIUST_4", "ORE_GIUST_5", "ORE_GIUST_6"};
constexpr const char *kCaricaCalend[] = {"CARICA_CALEND_GIU_1", "CARICA_CALEND_GIU_2", "CARICA_CALEND_GIU_3",
                                         "CARICA_CALEND_GIU_4", "CARICA_CALEND_GIU_5", "CARICA_CALEND_GIU_6"};

// Calls f(column name, field, writing rule) for the 57 columns in table
// order: the one description of the row that insert, read and lookups share.
template <typename Record, typename F>
void perColonna(Record &r, F &&f)
{
    using S = Scrittura;
    // ID must stay first: Inserisci overwrites parameter 0 with the generated ID.
    f("ID", r.Id, S::Sempre);
    f("CODICE_DITTA", r.CodiceDitta, S::Sempre);
    f("INAIL_DIPE", r.InailDipe, S::NullSeVuoto);
    f("QUALIFICA_DIPE", r.QualificaDipe, S::NullSeVuoto);
    f("QUALIFICA2_DIPE", r.Qualifica2Dipe, S::NullSeVuoto);
    f("MATRICOLA_DIPE", r.MatricolaDipe, S::NullSeVuoto);
    f("CODICE_FISCALE_DIP", r.CodiceFiscaleDip, S::NullSeVuoto);
    f("TIPO_RECORD", r.TipoRecord, S::Sempre);
    f("PERIODO_PAGHE_ANNO", r.PeriodoPagheAnno, S::Sempre);
    f("PERIODO_PAGHE_MESE", r.PeriodoPagheMese, S::Sempre);
    f("DATA_GIORNO", r.DataGiorno, S::NullSeVuoto);
    // Entry and exit names alternate per shift: ENTRATA_1, USCITA_1, ENTRATA_2 and so on.
    for (int i = 0; i < TZemDipPresenzeData::NumeroTurni; ++i) {
        f(kEntrata[i], r.OrarioEntrata[size_t(i)], S::NullSeVuoto);
        f(kUscita[i], r.OrarioUscita[size_t(i)], S::NullSeVuoto);
    }
    f("ORE_TEORICHE", r.OreTeoriche, S::NullSeVuoto);
    f("ORE_LAVORATE", r.OreLavorate, S::NullSeVuoto);
    for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i) {
        f(kCodGiust[i], r.CodGiust[size_t(i)], S::NullSeVuoto);
        f(kOreGiust[i], r.OreGiust[size_t(i)], S::NullSeVuoto);
    }
    // The CARICA_CALEND columns follow all the code and hours pairs, in a loop of their own.
    for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i)
        f(kCaricaCalend[i], r.CaricaCalendGiu[size_t(i)], S::NullSeVuoto);
    f("TIPO_GIORNO", r.TipoGiorno, S::NullSeVuoto);
    f("CAMPO_SPECIALE", r.CampoSpeciale, S::NullSeVuoto);
    f("FLAG_IMPORT", r.FlagImport, S::NullSeVuoto);
    f("ORE_CONTRATTO", r.OreContratto, S::NullSeVuoto);
    f("PERC_PART_TIME", r.PercPartTime, S::NullSeVuoto);
    f("CODICE_CANTIERE", r.CodiceCantiere, S::NullSeVuoto);
    f("COD_FISCALE_FIGLIO", r.CodFiscaleFiglio, S::NullSeVuoto);
    f("PROGRESSIVO", r.Progressivo, S::NullSeVuoto);
    f("COD_GIUST_MENSILE", r.CodGiustMensile, S::NullSeVuoto);
    f("TOT_ORE_GIUST_MENSILE", r.TotOreGiustMensile, S::NullSeVuoto);
    f("DESCR_GIUSTIFICATIVO", r.DescrGiustificativo, S::NullSeVuoto);
    f("DATA_FINE_GIUST", r.DataFineGiust, S::NullSeVuoto);
    f("PREFISSO_VOCE", r.PrefissoVoce, S::NullSeVuoto);
    f("CODICE_VOCE", r.CodiceVoce, S::NullSeVuoto);
    f("SUFFISSO_VOCE", r.SuffissoVoce, S::NullSeVuoto);
    f("OG_VOCE", r.OgVoce, S::NullSeVuoto);
    f("CU_VOCE", r.CuVoce, S::NullSeVuoto);
    f("IMPORTO_VOCE", r.ImportoVoce, S::NullSeVuoto);
}

QStringList nomiColonne()
{
    QStringList nomi;
    TZemDipPresenzeData vuoto;
    // The empty record only drives perColonna; its values are never looked at.
    perColonna(vuoto, [&](const char *nome, const auto &, Scrittura) { nomi << QLatin1String(nome); });
    return nomi;
}

// The value a field is written as: NULL when empty or 0, unless always written.
db::Value valore(const QString &v, Scrittura s) { return v.isEmpty() && s != Scrittura::Sempre ? db::Value() : db::Value(v); }
db::Value valore(QChar v, Scrittura s)
{
    // A null QChar, which PrimoCarattere gives for empty text, is written as NULL, or as empty
    // text in a Sempre column.
    if (v.isNull())
        return s == Scrittura::Sempre ? db::Value(QString()) : db::Value();
    return db::Value(QString(v));
}
// 0 counts as unset: written as NULL unless the column is Sempre, as ID, TIPO_RECORD and the
// period are.
db::Value valore(std::int32_t v, Scrittura s) { return v == 0 && s != Scrittura::Sempre ? db::Value() : db::Value(v); }
// Widened to 32 bits so the same zero rule applies.
db::Value valore(quint16 v, Scrittura s) { return valore(std::int32_t(v), s); }
db::Value valore(double v, Scrittura s) { return v == 0 && s != Scrittura::Sempre ? db::Value() : db::Value(v); }
// The rule is ignored: an invalid date is always NULL, a valid one always written.
db::Value valore(const QDate &v, Scrittura) { return v.isValid() ? db::Value(v) : db::Value(); }

void leggi(const db::FieldRef &f, QString &v) { v = f.asString(); }
// Only the first character of the stored text is kept; empty text reads as a null QChar, which
// valore writes back as NULL.
void leggi(const db::FieldRef &f, QChar &v) { v = TZemDipPresenzeData::PrimoCarattere(f.asString()); }
void leggi(const db::FieldRef &f, std::int32_t &v) { v = f.asInt(); }
void leggi(const db::FieldRef &f, quint16 &v) { v = quint16(f.asInt()); }
void leggi(const db::FieldRef &f, double &v) { v = f.asDouble(); }
void leggi(const db::FieldRef &f, QDate &v) { v = f.asDate(); }

} // namespace

// All 57 indices are looked up by name once per statement, in perColonna order, so that reads can
// go by position.
TZemDipPresenzeColonne::TZemDipPresenzeColonne(db::Statement &St)
{
    size_t k = 0;
    TZemDipPresenzeData vuoto;
    perColonna(vuoto, [&](const char *nome, const auto &, Scrittura) {
        m_indici[k++] = St.field(QLatin1String(nome)).index();
    });
}

// Copies the employee's payroll fields; the INAIL and the two qualification codes keep only the
// first character of each ZEMDIP text.
void TZemDipPresenzeData::SetDipendente(const TZemDipData &Dipendente)
{
    CodiceDitta = Dipendente.CodiceDitta;
    InailDipe = PrimoCarattere(Dipendente.InailDip);
    QualificaDipe = PrimoCarattere(Dipendente.Qualifica);
    Qualifica2Dipe = PrimoCarattere(Dipendente.Qualifica2);
    MatricolaDipe = Dipendente.Matricola;
    CodiceFiscaleDip = Dipendente.CodiceFiscale;
}

void TZemDipPresenzeData::SetPeriodo(const TAnnoMese &Periodo)
{
    PeriodoPagheAnno = Periodo.Anno();
    PeriodoPagheMese = Periodo.Mese();
}

void TZemDipPresenzeData::SetTurno(int Indice, const TOrario &Turno)
{
    // Indice counts from 0; at() throws std::out_of_range outside the shift arrays.
    OrarioEntrata.at(size_t(Indice)) = TestoOrario(Turno.Inizio());
    OrarioUscita.at(size_t(Indice)) = TestoOrario(Turno.Fine());
}

QString TZemDipPresenzeData::TestoOrario(int Minuti)
{
    // Minute 0 gives empty text, so a time of 00:00 is stored as NULL, just like an unset one.
    return Minuti == 0 ? QString() : TOrario::TestoOra(Minuti);
}

QChar TZemDipPresenzeData::PrimoCarattere(const QString &Testo)
{
    return Testo.isEmpty() ? QChar() : Testo.front();
}

void TZemDipPresenzeData::CaricaDaCampi(db::Statement &St)
{
    // Looks the column indices up on every call; the overload below takes indices built once for a
    // whole result set.
    CaricaDaCampi(St, TZemDipPresenzeColonne(St));
}

void TZemDipPresenzeData::CaricaDaCampi(db::Statement &St, const TZemDipPresenzeColonne &Colonne)
{
    int k = 0;
    // k walks Colonne in the same order the constructor filled it, and each field's type picks its
    // leggi overload.
    perColonna(*this, [&](const char *, auto &campo, Scrittura) { leggi(St.field(Colonne[k++]), campo); });
}

// The insert with its 57 parameters in column order, looked up once.
struct TZemDipPresenzeDataAccess::Inserimento
{
    explicit Inserimento(db::Transaction &tr)
    {
        // The names come from perColonna, so the insert lists its columns and its :parameters in
        // the order Inserisci binds them.
        const QStringList colonne = nomiColonne();
        QStringList righe{QStringLiteral("INSERT INTO ZEMDIP_PRESENZE(")};
        for (qsizetype i = 0; i < colonne.size(); ++i)
            righe << QStringLiteral("  ") + colonne[i] + (i + 1 < colonne.size() ? QStringLiteral(",") : QStringLiteral(")"));
        righe << QStringLiteral("VALUES(");
        for (qsizetype i = 0; i < colonne.size(); ++i)
            righe << QStringLiteral("  :") + colonne[i] + (i + 1 < colonne.size() ? QStringLiteral(",") : QStringLiteral(")"));
        st = std::make_unique<db::Statement>(tr);
        st->setSql(righe);
        // Parameter references are kept in column order, so Inserisci assigns them by index with
        // no name lookup per row.
        for (const QString &c : colonne)
            parametri.push_back(st->param(c));
    }

    std::unique_ptr<db::Statement> st;
    std::vector<db::ParamRef> parametri;
};

TZemDipPresenzeDataAccess::TZemDipPresenzeDataAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

TZemDipPresenzeDataAccess::~TZemDipPresenzeDataAccess() = default;

std::int32_t TZemDipPresenzeDataAccess::nuovoId()
{
    // Prepared once and read in the caller's transaction: a transaction of
    // its own per ID (db::LeggiGenID) makes an import's inserts ten times slower.
    if (!m_generatore)
        m_generatore = std::make_unique<db::Statement>(
            m_tr, QStringLiteral("SELECT GEN_ID(ID_ZEMDIP_PRESENZE_COUNTER, 1) FROM RDB$DATABASE"));
    m_generatore->execute();
    m_generatore->fetch();
    const std::int64_t id = m_generatore->field(0).asInt64();
    m_generatore->close();
    // ID is a 32-bit column: a wrapped value would reuse or break keys.
    if (id < 1 || id > std::numeric_limits<std::int32_t>::max())
        throw db::DbError(QStringLiteral("ID_ZEMDIP_PRESENZE_COUNTER"),
                          QStringLiteral("Il valore %1 del generatore ID_ZEMDIP_PRESENZE_COUNTER non è un ID valido")
                              .arg(id));
    return std::int32_t(id);
}

void TZemDipPresenzeDataAccess::Inserisci(TZemDipPresenzeData &Record)
{
    if (!m_inserisci)
        m_inserisci = std::make_unique<Inserimento>(m_tr);
    // The ID is drawn before binding; a generator value is not given back on rollback, so a failed
    // insert leaves a gap in IDs.
    const std::int32_t id = nuovoId();
    size_t k = 0;
    // std::as_const picks the const binding, so the callback cannot change Record; Record.Id is
    // bound too, and the next line replaces it.
    perColonna(std::as_const(Record), [&](const char *, const auto &campo, Scrittura s) {
        m_inserisci->parametri[k++] = valore(campo, s);
    });
    m_inserisci->parametri[0] = id; // ID comes first
    m_inserisci->st->execute();
    // Record gets its ID only once the insert has run; a throw leaves Record.Id as it was.
    Record.Id = id;
}

void TZemDipPresenzeDataAccess::impostaChiave(db::Statement &St, const QString &CodiceDitta, std::int32_t Matricola,
                                              const TAnnoMese &Periodo)
{
    // The parameter names match kCondizioneMese, which delete and exists both use.
    St.param(QStringLiteral("CODICE_DITTA")) = CodiceDitta;
    St.param(QStringLiteral("MATRICOLA_DIPE")) = Matricola;
    St.param(QStringLiteral("PERIODO_PAGHE_ANNO")) = Periodo.Anno();
    St.param(QStringLiteral("PERIODO_PAGHE_MESE")) = Periodo.Mese();
}

namespace {

// The key of one employee's month: company code, employee number, payroll year and month.
const QStringList kCondizioneMese{
    QStringLiteral("WHERE"),
    QStringLiteral("  CODICE_DITTA=:CODICE_DITTA"),
    QStringLiteral("  AND"),
    QStringLiteral("  MATRICOLA_DIPE=:MATRICOLA_DIPE"),
    QStringLiteral("  AND"),
    QStringLiteral("  PERIODO_PAGHE_ANNO=:PERIODO_PAGHE_ANNO"),
    QStringLiteral("  AND"),
    QStringLiteral("  PERIODO_PAGHE_MESE=:PERIODO_PAGHE_MESE"),
};

} // namespace

void TZemDipPresenzeDataAccess::Cancella(const QString &CodiceDitta, std::int32_t Matricola, const TAnnoMese &Periodo)
{
    if (!m_cancella) {
        m_cancella = std::make_unique<db::Statement>(m_tr);
        // Removes every record of that employee's month, whatever its type or day.
        m_cancella->setSql(QStringList{QStringLiteral("DELETE FROM ZEMDIP_PRESENZE")} + kCondizioneMese);
    }
    impostaChiave(*m_cancella, CodiceDitta, Matricola, Periodo);
    m_cancella->execute();
}

bool TZemDipPresenzeDataAccess::Esiste(const QString &CodiceDitta, std::int32_t Matricola, const TAnnoMese &Periodo)
{
    if (!m_esiste) {
        m_esiste = std::make_unique<db::Statement>(m_tr);
        // SELECT * serves only to test for a row; no field of it is read.
        m_esiste->setSql(QStringList{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                                     QStringLiteral("  ZEMDIP_PRESENZE")}
                         + kCondizioneMese);
    }
    impostaChiave(*m_esiste, CodiceDitta, Matricola, Periodo);
    m_esiste->execute();
    const bool trovato = m_esiste->fetch();
    // Only the first row is fetched before closing, however many the month has.
    m_esiste->close();
    return trovato;
}

} // namespace melvorn::attendance
