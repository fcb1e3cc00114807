#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::scan {

// The scanner's configuration of one control code of one situation (a
// MELVORNCONTROL row). Only the key and the data rule are used here; the
// rest is loaded and kept.
struct TMelvornControlData
{
    // Data rules 0 to 11; a stored value outside them counts as rule 0.
    static constexpr int NumeroRegole = 12;
    // The event at position DATO2 carries a customer-order number (ORDC.SERDOC).
    static constexpr int RegolaOrdineCliente = 1;
    static int RegolaDaValore(std::int32_t Valore);
    static std::int32_t ValoreDaRegola(int Regola);

    std::int32_t CodiceSituazione = 0;
    QString ControlloCodice;
    std::int32_t ControlloAttivi = 0;
    QString ControlloEtichetta;
    QString ControlloTipoFunzione;
    QString ImagePath;
    std::int32_t FillZemItemPhoto = 0;
    std::int32_t RegolaInstradamentoFoto = 0;
    int RegolaZemData = 0; // the rule, 0 to 11
    QString TabellaRicerca;
    QString CampoRicerca;
    QString CampoRitorno;
    QString PrefissoRitorno;
    std::int16_t Viewer = 0;
    std::int16_t TransfPrism = 0;
    std::int32_t AlbumPrismDef = 0;
    std::int32_t AbilitaScannerEsterno = 0;
    QString ZemDataTabella2;
    QString ZemDataCampo2;
    QString ZemDataTabella3;
    QString ZemDataCampo3;
    std::int32_t AlbumModello = 0;
    QString ButtonColor;
    std::int32_t CriterioNomeAlbum = 0;

    // Fills every field from the current row of St, columns by name;
    // NULL reads as 0 or empty.
    void CaricaDaCampi(db::Statement &St);
};

// Reads MELVORNCONTROL through the transaction it is given; the statement
// is prepared on first use and kept.
class TMelvornControlAccess
{
public:
    explicit TMelvornControlAccess(db::Transaction &Transaction);
    ~TMelvornControlAccess();
    TMelvornControlAccess(const TMelvornControlAccess &) = delete;
    TMelvornControlAccess &operator=(const TMelvornControlAccess &) = delete;

    // The row of the key into Data; false when there is none.
    bool Carica(std::int32_t CodiceSituazione, const QString &ControlloCodice, TMelvornControlData &Data);

private:
    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_carica;
};

} // namespace melvorn::scan
