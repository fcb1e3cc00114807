#include "query/MotoreQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/TextRoutines.h"
#include "dbutil/Transaction.h"
#include "platform/Messages.h"
#include "query/ListaCampi.h"
#include "query/RispostaQuery.h"

namespace melvorn::query {

TabellaQuery ApriTabella(db::Transaction &Transazione, const QString &Nome)
{
    db::Statement st(Transazione, QStringLiteral("SELECT * FROM \"") + Nome + QLatin1Char('"'));
    st.prepare();
    return {Nome, st.columns()};
}

QString NomeRispostaSuccessiva(qint32 Utente, int Livello)
{
    return QStringLiteral("TMP_RSUCC") + dbutil::RiempiASinistra(QString::number(Utente), 4, QLatin1Char('0'))
        + QLatin1Char('_') + dbutil::RiempiASinistra(QString::number(Livello), 4, QLatin1Char('0'));
}

TMotoreQuery::TMotoreQuery(qint32 NumeroUtente, db::Transaction &Transazione, TListaCampi &Lista, QString NomeTabella,
                           int Livello, QString Ditta, QString DirectoryLavoro, QString DirectoryBin)
    : m_utente(NumeroUtente), m_tr(Transazione), m_lista(Lista), m_nomeTabella(std::move(NomeTabella)),
      m_livello(Livello), m_ditta(std::move(Ditta)), m_directoryLavoro(std::move(DirectoryLavoro)),
      m_directoryBin(std::move(DirectoryBin))
{
}

TMotoreQuery::~TMotoreQuery() = default;

void TMotoreQuery::RiempiTabIntTmp(TListaCampi &Lista, const TabellaQuery &Tabella)
{
    TListaCampi::Caricamento caricamento(Lista);
    Lista.Svuota();
    int numero = 0;
    for (const db::ColumnInfo &c : Tabella.Campi)
        Lista.Appendi({++numero, c.name, mostra::Mostrato, QString()});
}

bool TMotoreQuery::TestQueryCollegate(TListaCampi &, const QString &) { return true; }

TCostruttoreSql TMotoreQuery::Costruttore(const QString &Tabella)
{
    return TCostruttoreSql(Tabella, [this](const QString &Nome) { return DescriviCampo(Nome); });
}

const std::vector<db::ColumnInfo> &TMotoreQuery::Descrivi(const QString &Tabella)
{
    auto it = m_descrizioni.find(Tabella);
    if (it != m_descrizioni.end())
        return it->second;
    std::vector<db::ColumnInfo> campi;
    try {
        campi = ApriTabella(m_tr, Tabella).Campi;
    } catch (const db::DbError &) {
        // An unknown table has no fields: its names are of no known type,
        // and the statement that names it fails with the run's message.
    }
    return m_descrizioni.emplace(Tabella, std::move(campi)).first->second;
}

InfoCampo TMotoreQuery::DescriviCampo(const QString &Nome)
{
    QString tabella, campo;
    if (NomeQualificato(Nome)) {
        // The table of the nearest header above the field's row.
        int i = 0;
        while (i < m_lista.Righe() && m_lista.Riga(i).Nome != Nome)
            ++i;
        if (i == m_lista.Righe())
            return {};
        while (i >= 0 && !mostra::Testata(m_lista.Riga(i).Mostra))
            --i;
        if (i < 0)
            return {};
        tabella = m_lista.Riga(i).Nome.section(QStringLiteral(" = "), 0, 0);
        campo = Nome.mid(2);
    } else {
        tabella = m_livello == 0 ? m_nomeTabella : NomeRispostaSuccessiva(m_utente, m_livello - 1);
        campo = Nome;
    }
    for (const db::ColumnInfo &c : Descrivi(tabella)) {
        if (c.name.compare(campo, Qt::CaseInsensitive) != 0)
            continue;
        const db::FieldKind kind = c.kind();
        return {TipoCampoDaKind(kind), kind == db::FieldKind::String ? int(c.length) : 0};
    }
    return {};
}

bool TMotoreQuery::EseguiInterrogazione(int Livello, TListaCampi &Lista, const QString &NomeTabella,
                                        TRispostaQuery &Risposta, bool Affiancata, const ArchivioQuery &)
{
    m_livello = Livello;
    m_nomeTabella = NomeTabella;
    m_descrizioni.clear();
    m_errore.clear();
    const QString tabella = Livello == 0 ? NomeTabella : NomeRispostaSuccessiva(m_utente, Livello - 1);
    const std::vector<RigaCampo> righe = Lista.TutteLeRighe();
    bool riuscita = false;
    if (Affiancata)
        riuscita = EseguiUnione(righe, Risposta, tabella);
    else if (!righe.empty())
        riuscita = Interroga(righe.front().Numero, righe.back().Numero, Lista, Risposta, tabella);
    if (!riuscita) {
        Risposta.Close();
        messages::warning(MessaggioSintassi, {}, m_genitore);
        return false;
    }
    if (!SoloCostruzione)
        Raggruppa.resize(size_t(Risposta.FieldCount()), 0);
    return true;
}

bool TMotoreQuery::Interroga(int Primo, int Ultimo, TListaCampi &Lista, TRispostaQuery &Risposta,
                             const QString &Tabella)
{
    OrderByAggiunto = false;
    const StatementQuery st = Costruttore(Tabella).Costruisci(RigheTra(Lista.TutteLeRighe(), Primo, Ultimo));
    return ApriRisposta(Risposta, st.Righe);
}

bool TMotoreQuery::ApriRisposta(TRispostaQuery &Risposta, const QStringList &Righe)
{
    Risposta.Close();
    Risposta.SQL() = Righe;
    if (SoloCostruzione) {
        ScriviMemo(RigheMemo(Righe));
        return true;
    }
    try {
        Risposta.Open();
    } catch (const db::DbError &e) {
        m_errore = e.message();
        return false;
    }
    return true;
}

bool TMotoreQuery::EseguiUnione(const std::vector<RigaCampo> &Righe, TRispostaQuery &Risposta, const QString &Tabella)
{
    OrderByAggiunto = false;
    const TCostruttoreSql costruttore = Costruttore(Tabella);
    std::vector<QStringList> segmenti;
    for (const Segmento &s : SegmentiAffiancati(Righe)) {
        const StatementQuery st = costruttore.Costruisci(RigheTra(Righe, s.Primo, s.Ultimo));
        if (!SoloCostruzione) {
            // Running sums and integer parts belong to one answer, not to a union.
            if (st.SommaProg || st.Intero)
                return false;
            try {
                db::Statement(m_tr, st.Righe).prepare();
            } catch (const db::DbError &e) {
                m_errore = e.message();
                return false;
            }
        }
        segmenti.push_back(st.Righe);
    }
    return ApriRisposta(Risposta, UnisciSegmenti(segmenti));
}

} // namespace melvorn::query
