/*
 * Runs the monthly attendance import on the demo database and seeds the grid layout of the
 * attendance control window. The import reads every TABX setting whose name starts with 'Melvorn'
 * into a map, loads all employees and keeps those not suspended. It then gives the import
 * component the turn parameters, the justification codes, the period and the employees, checks
 * them and runs it. All of this happens in one transaction, which is committed at the end.
 */
#include "host/DemoFeatures.h"
#include "host/DemoLayout.h"

#include "attendance/AnnoMese.h"
#include "attendance/PresenzeControlForm.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/TabXHelper.h"
#include "attendance/ZemDipData.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <map>

namespace melvorn::demo {

void importAttendanceMonth(db::Database &db, const QDate &periodo)
{
    using attendance::TTabXHelper;
    // The transaction is created and started here, and the import's writes become permanent only
    // through the commit at the end.
    const auto tr = db::CreaTransazioneLettura(db);
    tr->start();
    std::map<QString, QString> impostazioni;
    {
        db::Statement st(*tr, QStringLiteral("SELECT NOME, TESTO FROM TABX WHERE NOME STARTING WITH 'Melvorn'"));
        st.execute();
        while (st.fetch())
            impostazioni[st.field(0).asString()] = st.field(1).asString();
    }
    // The map's operator[] turns a missing setting into an empty text.
    auto valore = [&](QLatin1String chiave) { return impostazioni[QString(chiave)]; };

    attendance::TZemDipDataList tutti, attivi;
    attendance::TZemDipDataAccess(*tr).CaricaTutti(tutti);
    // Suspended employees are left out, so the import sees only the active ones.
    for (const attendance::TZemDipData &d : tutti)
        if (!d.Sospeso())
            attivi.Add(d);

    attendance::TPresenzeImportComponent import(*tr);
    import.SetParamsTurni(
        {TTabXHelper::MinutiDaTesto(valore(TTabXHelper::ChiaveMinutiStep), TTabXHelper::DefaultMinutiStep),
         TTabXHelper::MinutiDaTesto(valore(TTabXHelper::ChiaveMinutiTolleranza), TTabXHelper::DefaultMinutiTolleranza)});
    import.SetGiustificativi({valore(TTabXHelper::ChiaveCodGiustStraordinari),
                              valore(TTabXHelper::ChiaveCodGiustFestivitaGoduta),
                              valore(TTabXHelper::ChiaveCodGiustFestivitaNonGoduta),
                              valore(TTabXHelper::ChiaveCodGiustRitardo), valore(TTabXHelper::ChiaveCodGiustAssenza)});
    import.SetPeriodo(attendance::TAnnoMese(quint16(periodo.year()), quint16(periodo.month())));
    import.VerificaPeriodo();
    import.SetDipendenti(attivi);
    import.Verifica();
    import.Esegui();
    tr->commit();
}

void seedAttendanceLayouts(db::Database &db)
{
    // Daily columns first, then the monthly ones. The period is the window's
    // choice; the demo's contracts have two turns and a day rarely more than
    // two justifications, so the rest stays hidden.
    seedGridLayout(db, attendance::TPresenzeControlForm::SituazioneGriglia, QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE"),
                   {
                       {"MATRICOLA_DIPE", "Matricola", 65},
                       {"TIPO_RECORD", "Rec.", 40},
                       {"DATA_GIORNO", "Giorno", 80},
                       {"TIPO_GIORNO", "Tipo g.", 55},
                       {"ORARIO_ENTRATA_1", "Entrata 1", 60},
                       {"ORARIO_USCITA_1", "Uscita 1", 60},
                       {"ORARIO_ENTRATA_2", "Entrata 2", 60},
                       {"ORARIO_USCITA_2", "Uscita 2", 60},
                       {"ORE_TEORICHE", "Ore teoriche", 82},
                       {"ORE_LAVORATE", "Ore lavorate", 82},
                       {"COD_GIUST_1", "Giust. 1", 55},
                       {"ORE_GIUST_1", "Ore giust. 1", 80},
                       {"COD_GIUST_2", "Giust. 2", 55},
                       {"ORE_GIUST_2", "Ore giust. 2", 80},
                       {"PROGRESSIVO", "Progr.", 50},
                       {"COD_GIUST_MENSILE", "Giust. mese", 80},
                       {"TOT_ORE_GIUST_MENSILE", "Ore mese", 75},
                       {"DESCR_GIUSTIFICATIVO", "Descrizione", 200},
                   });
}

} // namespace melvorn::demo
