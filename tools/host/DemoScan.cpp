/*
 * Seeds the saved grid layouts of the two situations of the scan time window: consolidated times
 * read from MELVORNTIME, and open work read from MELVORNLOG joined to CLIENTI for the customer
 * name. Each seedGridLayout call takes the window's situation, the grid's query and the columns as
 * field name, caption and width.
 */
#include "host/DemoFeatures.h"
#include "host/DemoLayout.h"

#include "scan/MelvornTimeForm.h"

namespace melvorn::demo {

// In the open-work query the left join keeps every MELVORNLOG row, and RAGSOC stays null when
// DATOINPUT matches no customer code.
void seedScanLayouts(db::Database &db)
{
    // DATO1 is the operator's user name, DATO2 the order scanned with it.
    seedGridLayout(db, scan::TMelvornTimeForm::SituazioneTempiConsolidati, QStringLiteral("SELECT * FROM MELVORNTIME"),
                   {
                       {"DATA", "Data", 80},
                       {"DATO1", "Operatore", 100},
                       {"DATAORA_INIZIO", "Inizio", 140},
                       {"DATAORA_FINE", "Fine", 140},
                       {"SECONDI", "Secondi", 65},
                       {"DATO2", "Ordine", 105},
                       {"RAGSOC", "Cliente", 200},
                       {"USER_AUTENTICAZ", "Matricola", 70},
                   });
    // The window adds the customer of an order when the scanner's rule names one.
    seedGridLayout(db, scan::TMelvornTimeForm::SituazioneLavorazioniAperte,
                   QStringLiteral("SELECT MELVORNLOG.*, CLIENTI.RAGSOC FROM MELVORNLOG"
                                  " LEFT JOIN CLIENTI ON CLIENTI.CODICE = MELVORNLOG.DATOINPUT"),
                   {
                       {"DATAORA", "Data e ora", 140},
                       {"DATOINPUT", "Dato letto", 110},
                       {"CLASS_IN_CATENA", "Classe", 60},
                       {"TIPO_CATENA", "Tipo catena", 85},
                       {"ID_CATENA", "Catena", 65},
                       {"USER_AUTENTICAZ", "Matricola", 70},
                       {"STATUS", "Stato", 100},
                       {"CONTROLLOCODICE", "Controllo", 85},
                       {"RAGSOC", "Cliente", 150},
                       {"CERTIFICATO", "Certificato", 130},
                   });
}

} // namespace melvorn::demo
