/*
 * Loads one MELVORNCONTROL row, keyed by situation and control code, into TMelvornControlData.
 * TMelvornControlAccess builds its SELECT on the first Carica and keeps it; each call binds the
 * two keys, reads at most one row and copies its columns by name through CaricaDaCampi. It then
 * closes the cursor so the same statement can run again.
 */
#include "scan/MelvornControlData.h"

#include "dbutil/Statement.h"

#include <QStringList>

namespace melvorn::scan {

int TMelvornControlData::RegolaDaValore(std::int32_t Valore)
{
    // Examples: 5 gives 5; -1 and 12 give 0.
    return Valore >= 0 && Valore < NumeroRegole ? int(Valore) : 0;
}

// Clamped the same way, so a rule outside 0 to 11 is stored as 0.
std::int32_t TMelvornControlData::ValoreDaRegola(int Regola) { return RegolaDaValore(Regola); }

void TMelvornControlData::CaricaDaCampi(db::Statement &St)
{
    // Each call looks the column up by name in the current row.
    auto intero = [&St](const char *colonna) { return St.field(QLatin1String(colonna)).asInt(); };
    auto testo = [&St](const char *colonna) { return St.field(QLatin1String(colonna)).asString(); };
    CodiceSituazione = intero("CODICESITUAZIONE");
    ControlloCodice = testo("CONTROLLOCODICE");
    ControlloAttivi = intero("CONTROLLOATTIVI");
    ControlloEtichetta = testo("CONTROLLOETICHETTA");
    ControlloTipoFunzione = testo("CONTROLLOTIPOFUNZIONE");
    ImagePath = testo("IMAGEPATH");
    FillZemItemPhoto = intero("FILLZEMITEMPHOTO");
    RegolaInstradamentoFoto = intero("REGOLAINSTRADAMENTOFOTO");
    // Of all the columns, only this one is checked for range.
    RegolaZemData = RegolaDaValore(intero("REGOLAZEMDATA"));
    TabellaRicerca = testo("TABELLARICERCA");
    CampoRicerca = testo("CAMPORICERCA");
    CampoRitorno = testo("CAMPORITORNO");
    PrefissoRitorno = testo("PREFISSORITORNO");
    // The cast keeps the low 16 bits of the integer read.
    Viewer = std::int16_t(intero("VIEWER"));
    TransfPrism = std::int16_t(intero("TRANSFPRISM"));
    AlbumPrismDef = intero("ALBUMPRISMDEF");
    AbilitaScannerEsterno = intero("ABILITASCANNERESTERNO");
    ZemDataTabella2 = testo("ZEMDATATABELLA2");
    ZemDataCampo2 = testo("ZEMDATACAMPO2");
    ZemDataTabella3 = testo("ZEMDATATABELLA3");
    ZemDataCampo3 = testo("ZEMDATACAMPO3");
    AlbumModello = intero("ALBUM_MODELLO");
    ButtonColor = testo("BUTTONCOLOR");
    CriterioNomeAlbum = intero("CRITERIONOMEALBUM");
}

TMelvornControlAccess::TMelvornControlAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

TMelvornControlAccess::~TMelvornControlAccess() = default;

bool TMelvornControlAccess::Carica(std::int32_t CodiceSituazione, const QString &ControlloCodice,
                                   TMelvornControlData &Data)
{
    // Built once; later calls only bind new key values.
    if (!m_carica) {
        m_carica = std::make_unique<db::Statement>(m_tr);
        m_carica->setSql(QStringList{
            QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  MELVORNCONTROL"),
            QStringLiteral("WHERE"), QStringLiteral("  CODICESITUAZIONE=:CODICESITUAZIONE"), QStringLiteral("  AND"),
            QStringLiteral("  CONTROLLOCODICE=:CONTROLLOCODICE")});
    }
    db::Statement &st = *m_carica;
    st.param(QStringLiteral("CODICESITUAZIONE")) = CodiceSituazione;
    st.param(QStringLiteral("CONTROLLOCODICE")) = ControlloCodice;
    st.execute();
    // Only the first row is read; another row with the same key would be ignored.
    const bool trovato = st.fetch();
    if (trovato)
        Data.CaricaDaCampi(st);
    // Closed on both paths, so the next Carica can execute again; Data is left untouched when
    // nothing was found.
    st.close();
    return trovato;
}

} // namespace melvorn::scan
