#pragma once

#include <QString>

namespace torb {

// What a KVTForm request asks of the report library.
struct RichiestaTorb
{
    QString NomeReport;
    QString TitoloStampa;
    QString SQLStampa;
    bool NascondiOpzioniPrint = false;
    bool AnteprimaDiretta = false;
    bool EditaReportDiretto = false;
};

// Reads a request: one that begins with the XML declaration as an XML
// document, one without it (hand-made text, not escaped) by its literal
// tags, values as they stand. False, with the reason in Errore, when it
// is not a request the library can serve.
bool LeggiRichiesta(const QString &Testo, RichiestaTorb &Richiesta, QString &Errore);

} // namespace torb
