/*
 * Turns one employee's readings for a month into attendance records. After the period, parameters,
 * codes and employee are set, ComponiGiorno is called per day. CalcolaTurni fits the readings into
 * the contract through the calculator, and the Add helpers file overtime, lateness, holiday and
 * absence minutes into the day's map under the configured codes. A daily record is then built, and
 * only once it is complete are the record and the day's minutes added to the month. ComponiMese
 * then writes one record per code summed in the month, reading descriptions through a cache.
 */
#include "attendance/PresenzeComposer.h"

#include "attendance/TabXHelper.h"

#include <algorithm>

namespace melvorn::attendance {

namespace {

// Indexed by tipoGiorno: working day, Saturday, Sunday.
const QString kTipiGiorno[] = {QStringLiteral("GL"), QStringLiteral("SA"), QStringLiteral("DO")};

int tipoGiorno(const QDate &data)
{
    switch (data.dayOfWeek()) {
    case Qt::Saturday:
        return 1;
    case Qt::Sunday:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void TPresenzeGiustificativiParams::Carica(TTabXForm &TabX)
{
    Straordinari = TTabXHelper::ValoreCodGiustStraordinari(TabX);
    FestivitaGoduta = TTabXHelper::ValoreCodGiustFestivitaGoduta(TabX);
    FestivitaNonGoduta = TTabXHelper::ValoreCodGiustFestivitaNonGoduta(TabX);
    Ritardo = TTabXHelper::ValoreCodGiustRitardo(TabX);
    Assenza = TTabXHelper::ValoreCodGiustAssenza(TabX);
}

TPresenzeComposer::TPresenzeComposer(db::Transaction &Transaction) : m_giustAccess(Transaction) {}

TPresenzeComposer::~TPresenzeComposer() = default;

void TPresenzeComposer::SetDipendente(const TZemDipData &Dipendente)
{
    m_dipendente = Dipendente;
    m_contratto = Dipendente.Contratto();
    m_calculator.SetContratto(m_contratto);
}

void TPresenzeComposer::Azzera()
{
    m_mese.Clear();
    m_recordGiorni.Clear();
    m_recordMese.Clear();
}

void TPresenzeComposer::log(const QString &messaggio) const
{
    // Without a handler the message is dropped; the date is that of the day being composed, set by
    // ComponiGiorno.
    if (OnLog)
        OnLog(m_dipendente, messaggio, m_periodo.Data(m_giorno));
}

bool TPresenzeComposer::CalcolaTurni(const TOrarioList &Rilevazioni, int &Ordinarie, int &Straordinari, int &Ritardo)
{
    Ordinarie = Straordinari = Ritardo = 0;
    m_turni.Clear();
    // The day's justification map starts empty here, before ComponiGiorno adds the day's minutes
    // to it.
    m_giornoMap.Clear();
    // Weekends use the holiday rules even when they are not holidays.
    const bool festivo = m_festivo || m_tipoGiorno != 0;
    for (const TOrario &r : Rilevazioni) {
        const bool calcolato = festivo ? m_calculator.CalcolaFestivo(r) : m_calculator.CalcolaFeriale(r);
        // A reading that does not fit is logged and skipped; the others still count.
        if (!calcolato) {
            log((festivo ? QStringLiteral("Rilevato turno Fe.Ecc. fuori orario contrattuale (%1 - %2) - è stato escluso")
                         : QStringLiteral("Rilevato turno Std./Ecc. fuori orario contrattuale (%1 - %2) - è stato escluso"))
                    .arg(TOrario::TestoOra(r.Inizio()), TOrario::TestoOra(r.Fine())));
            continue;
        }
        m_turni.Add(m_calculator.Turno());
        Ordinarie += m_calculator.OrdinarieMinuti();
        Straordinari += m_calculator.StraordinarioMinuti();
        Ritardo += m_calculator.RitardoMinuti();
    }
    if (m_turni.IsEmpty())
        return false;
    // One overlap discards every shift of the day, though the three totals keep their sums;
    // ComponiGiorno zeroes them when false is returned.
    if (m_turni.Sovrapposti()) {
        m_turni.Clear();
        log(QStringLiteral("Rilevati turni sovrapposti - Tutti i turni del giorno sono stati esclusi"));
        return false;
    }
    return true;
}

void TPresenzeComposer::ComponiGiorno(int Giorno, const TOrarioList &Rilevazioni)
{
    m_giorno = Giorno;
    const QDate data = m_periodo.Data(Giorno);
    m_tipoGiorno = tipoGiorno(data);
    m_festivo = Festivo(data);

    // The month's totals and record list change only once the day is whole.
    try {
        TZemDipPresenzeData record;
        record.SetDipendente(m_dipendente);
        record.TipoRecord = TZemDipPresenzeData::TipoGiornaliero;
        record.SetPeriodo(m_periodo);
        record.DataGiorno = data;
        record.TipoGiorno = kTipiGiorno[m_tipoGiorno];

        int ordinarie = 0, straordinari = 0, ritardo = 0;
        int lavorate = 0;
        if (CalcolaTurni(Rilevazioni, ordinarie, straordinari, ritardo)) {
            AddStraordinari(straordinari);
            AddRitardo(ritardo);
            // Shifts beyond the record's slots are not stored but still count in the worked
            // minutes below.
            for (int i = 0; i < std::min(m_turni.Count(), TZemDipPresenzeData::NumeroTurni); ++i)
                record.SetTurno(i, m_turni[i]);
            lavorate = m_turni.TotaleMinuti();
            record.OreLavorate = TZemDipPresenzeData::Ore(lavorate);
        } else {
            ordinarie = straordinari = ritardo = 0;
        }

        const TOrarioGiorno *std = m_contratto ? m_contratto->Giorno(TipoOrario::Std) : nullptr;
        const int teoriche = std ? std->TotaleMinuti() : 0;
        // On a holiday the contract's Std minutes are filed as not enjoyed if it is a Sunday, and
        // as enjoyed otherwise. A weekend that is not a holiday files no theoretical hours and no
        // absence.
        if (m_festivo) {
            if (m_tipoGiorno == 2)
                AddFestivitaNonGoduta(teoriche);
            else
                AddFestivitaGoduta(teoriche);
        } else if (m_tipoGiorno == 0) {
            record.OreTeoriche = TZemDipPresenzeData::Ore(teoriche);
            // E.g. 480 theoretical, 420 ordinary and 15 late give 45 minutes of absence; a zero
            // deficit adds nothing in aggiungi, and a negative one is ignored.
            const int deficit = teoriche - (ordinarie + ritardo);
            if (deficit >= 0)
                AddAssenza(deficit);
        }

        const TGiustificativoList &giorno = m_giornoMap.Lista();
        // Codes beyond the record's slots are left out of the record, but the whole list still
        // goes to the month below.
        for (size_t i = 0; i < std::min(giorno.size(), size_t(TZemDipPresenzeData::NumeroGiustificativi)); ++i) {
            record.CodGiust[i] = giorno[i].Codice();
            record.OreGiust[i] = TZemDipPresenzeData::Ore(giorno[i].Minuti());
        }

        // These run only after the rest of the day is built, so a failure while building leaves
        // the month's totals and record list untouched.
        m_recordGiorni.Add(record);
        m_mese.Add(CodiceOreLavorate, lavorate);
        m_mese.AddLista(giorno);
    } catch (...) {
        // Rethrown: only the day's shifts go, the caller reports the failure.
        m_turni.Clear();
        throw;
    }
}

void TPresenzeComposer::aggiungi(const QString &codice, int minuti, const char *nomeCodice)
{
    if (minuti == 0)
        return;
    // A missing code loses the minutes, with a log line naming which code is unset.
    if (codice.isEmpty()) {
        log(QStringLiteral("Codice giustificativo %1 non impostato - ore giustificativo non conteggiate")
                .arg(QString::fromUtf8(nomeCodice)));
        return;
    }
    m_giornoMap.Add(codice, minuti);
}

void TPresenzeComposer::AddStraordinari(int Minuti) { aggiungi(m_codici.Straordinari, Minuti, "straordinari"); }

void TPresenzeComposer::AddFestivitaGoduta(int Minuti) { aggiungi(m_codici.FestivitaGoduta, Minuti, "festività goduta"); }

void TPresenzeComposer::AddFestivitaNonGoduta(int Minuti)
{
    aggiungi(m_codici.FestivitaNonGoduta, Minuti, "festività non goduta");
}

void TPresenzeComposer::AddRitardo(int Minuti)
{
    // Without a lateness code the late minutes are filed as absence.
    if (m_codici.Ritardo.isEmpty())
        AddAssenza(Minuti);
    else
        aggiungi(m_codici.Ritardo, Minuti, "ritardo");
}

void TPresenzeComposer::AddAssenza(int Minuti) { aggiungi(m_codici.Assenza, Minuti, "assenza"); }

QString TPresenzeComposer::descrizione(const QString &codice)
{
    if (codice == CodiceOreLavorate)
        return DescrizioneOreLavorate;
    if (const TZemDipGiustData *g = m_descrizioni.Cerca(codice))
        return g->Descrizione;
    TZemDipGiustData g;
    // A code that is not found gets an empty description and is still cached, so it is looked up
    // only once.
    if (!m_giustAccess.CaricaPerCodice(codice, g))
        g.Descrizione.clear();
    g.Codice = codice;
    m_descrizioni.Add(g);
    return g.Descrizione;
}

void TPresenzeComposer::ComponiMese()
{
    m_recordMese.Clear();
    const TGiustificativoList &mese = m_mese.Lista();
    for (size_t i = 0; i < mese.size(); ++i) {
        TZemDipPresenzeData record;
        record.SetDipendente(m_dipendente);
        record.TipoRecord = TZemDipPresenzeData::TipoMensile;
        record.SetPeriodo(m_periodo);
        // Records are numbered from 1 in the month map's order; the description is cut to 30
        // characters.
        record.Progressivo = std::int32_t(i + 1);
        record.CodGiustMensile = mese[i].Codice();
        record.TotOreGiustMensile = TZemDipPresenzeData::Ore(mese[i].Minuti());
        record.DescrGiustificativo = descrizione(mese[i].Codice()).left(30);
        m_recordMese.Add(record);
    }
}

} // namespace melvorn::attendance
