/*
 * Locks a query by appending a lock row to the field list, and changes or lifts the lock by
 * editing or removing that row. The constructor reads the current state (none, simple or with key)
 * from the first lock row. ButtonOKClick compares that state with the one ticked and calls exactly
 * one transition. A key is stored only as CriptaChiave's text, so checking a key means encoding
 * the typed text and comparing the result. m_bloccata refers to the caller's flag and follows each
 * change made.
 */
#include "query/BloccaQForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Colori.h"
#include "platform/Messages.h"
#include "platform/Win1252.h"
#include "query/CostruzioneDialoghi.h"
#include "query/ListaCampi.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace melvorn::query {

namespace {

const QString kSemplice = QStringLiteral("Semplice");
const QString kConChiave = QStringLiteral("ConChiave");
const QString kBloccata = QStringLiteral("QUERY BLOCCATA");
// This also caps the key edit's length.
constexpr int kLunghezzaChiave = 6;

// Only the first six characters are compared with the first one; an empty string counts as all
// equal, since all_of is true on an empty range.
bool TuttiUguali(const QString &chiave)
{
    const QString sei = chiave.left(kLunghezzaChiave);
    return std::all_of(sei.begin(), sei.end(), [&](QChar c) { return c == sei.front(); });
}

void NonValida(QWidget *parent)
{
    messages::warning(QStringLiteral("Impossibile proseguire: Chiave non valida"), {}, parent);
}

} // namespace

TBloccaQForm::TBloccaQForm(QWidget *Owner, bool &Bloccata, const QString &Ditta, TListaCampi &Lista)
    : QDialog(Owner), m_bloccata(Bloccata), m_lista(Lista)
{
    setObjectName(QStringLiteral("BloccaQForm"));
    setWindowTitle(QStringLiteral("Blocca/Sblocca Query"));

    ButtonQueryBloccata = new QCheckBox(QStringLiteral("Query bloccata"), this);
    ButtonQueryBloccata->setObjectName(QStringLiteral("ButtonQueryBloccata"));
    ButtonBloccoConChiave = new QCheckBox(QStringLiteral("Blocco con chiave"), this);
    ButtonBloccoConChiave->setObjectName(QStringLiteral("ButtonBloccoConChiave"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    EditChiave = new QLineEdit(Panel2);
    EditChiave->setObjectName(QStringLiteral("EditChiave"));
    EditChiave->setMaxLength(kLunghezzaChiave);
    ButtonAccettaChiave = Pulsante(Panel2, "ButtonAccettaChiave", "&Accetta chiave");

    auto *chiave = new QHBoxLayout(Panel2);
    chiave->setContentsMargins(0, 0, 0, 0);
    chiave->addWidget(new QLabel(QStringLiteral("Chiave:"), Panel2));
    chiave->addWidget(EditChiave);
    chiave->addWidget(ButtonAccettaChiave);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ButtonQueryBloccata);
    layout->addWidget(ButtonBloccoConChiave);
    layout->addWidget(Panel2);
    layout->addStretch(1);
    layout->addLayout(PulsantiOkAnnulla(this, "ButtonOK", "ButtonCancel", nullptr, [this] { ButtonOKClick(); }));
    // The key checkbox appears only once the query is ticked as locked, and the key panel only
    // once a keyed lock is ticked.
    ButtonBloccoConChiave->hide();
    Panel2->hide();

    // Opening: the state of the lock row.
    setWindowTitle(QStringLiteral("Elaborazione Blocco/Sblocco query - Ditta: ") + Ditta);
    // m_statoVecchio stays empty when the caller's flag says unlocked, or when the flag is set but
    // no lock row is found.
    if (m_bloccata) {
        for (int i = 0; i < m_lista.Righe(); ++i) {
            const RigaCampo r = m_lista.Riga(i);
            if (r.Mostra != mostra::Blocco)
                continue;
            // An empty condition means a simple lock; otherwise the condition is the stored lock
            // text, kept for ValidaChiave.
            m_statoVecchio = r.Condizione.isEmpty() ? kSemplice : kConChiave;
            if (!r.Condizione.isEmpty())
                m_chiaveVecchia = r.Condizione;
            break;
        }
        ButtonQueryBloccata->setChecked(true);
        ButtonBloccoConChiave->show();
        // With a keyed lock both checkboxes stay frozen until the old key is accepted, which
        // re-enables the key checkbox.
        if (m_statoVecchio == kConChiave) {
            ButtonBloccoConChiave->setChecked(true);
            Panel2->show();
            ButtonQueryBloccata->setEnabled(false);
            ButtonBloccoConChiave->setEnabled(false);
        }
    }

    // Unticking "locked" only hides the key checkbox. It cannot happen while the key box is
    // ticked, because that disables the "locked" box.
    connect(ButtonQueryBloccata, &QCheckBox::toggled, ButtonBloccoConChiave, &QWidget::setVisible);
    connect(ButtonBloccoConChiave, &QCheckBox::toggled, this, [this](bool spuntato) {
        Panel2->setVisible(spuntato);
        ButtonQueryBloccata->setEnabled(!spuntato);
    });
    connect(ButtonAccettaChiave, &QPushButton::clicked, this, &TBloccaQForm::ButtonAccettaChiaveClick);
    resize(360, 170);
    dialogs::CentraSulDesktop(this);
}

QString TBloccaQForm::CriptaChiave(const QString &Chiave)
{
    // Each byte keeps its own bits picked by 0x71 and the bits of the previous byte picked by
    // 0x8E, with the first byte pairing with the last. The two masks are complementary, so each
    // bit comes from exactly one byte, and the result is inverted. An empty key gives an empty
    // string.
    const QByteArray c = win1252::encode(Chiave);
    QStringList numeri;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const auto carattere = std::uint8_t(c[i]);
        const auto precedente = std::uint8_t(c[i == 0 ? c.size() - 1 : i - 1]);
        numeri << QString::number(std::uint8_t(~((carattere & 0x71) | (precedente & 0x8E))));
    }
    return numeri.join(QLatin1Char(' '));
}

// The comparison is between encoded texts. When no key is stored, m_chiaveVecchia is empty and no
// non-empty key matches it.
bool TBloccaQForm::ValidaChiave(const QString &Chiave) const { return CriptaChiave(Chiave) == m_chiaveVecchia; }

void TBloccaQForm::ButtonAccettaChiaveClick()
{
    const QString chiave = EditChiave->text();
    QString errore;
    // The checks run in this order and only the first failure is shown; length is counted in
    // QChars.
    if (chiave.isEmpty())
        errore = QStringLiteral("Inserire una chiave");
    else if (chiave.size() != kLunghezzaChiave)
        errore = QStringLiteral("La chiave inserita deve essere composta da sei caratteri!");
    else if (TuttiUguali(chiave))
        errore = QStringLiteral("Impossibile inserire una chiave con tutti i caratteri uguali!");
    if (!errore.isEmpty()) {
        messages::warning(errore, {}, this);
        return;
    }
    // With a keyed lock the typed key must match the stored one. A match re-enables the key
    // checkbox and freezes the edit, so the accepted key cannot change before OK.
    if (m_statoVecchio == kConChiave) {
        m_chiaveAccettata = ValidaChiave(chiave);
        if (!m_chiaveAccettata) {
            messages::warning(QStringLiteral("Chiave Errata"), {}, this);
            return;
        }
        ButtonBloccoConChiave->setEnabled(true);
        EditChiave->setReadOnly(true);
        QPalette p = EditChiave->palette();
        p.setColor(QPalette::Base, colori::toQColor(colori::clBackground, p));
        EditChiave->setPalette(p);
        ButtonAccettaChiave->setEnabled(false);
        return;
    }
    // In any other state the typed key is a new key, accepted on the format checks alone.
    m_chiaveAccettata = true;
    messages::information(QStringLiteral("Nuova chiave corretta"), {}, this);
}

void TBloccaQForm::ButtonOKClick()
{
    // The keyed box is tested first; neither box ticked means no lock.
    if (ButtonBloccoConChiave->isChecked())
        m_statoNuovo = kConChiave;
    else if (ButtonQueryBloccata->isChecked())
        m_statoNuovo = kSemplice;
    else
        m_statoNuovo.clear();
    // Each pair of old and new states maps to one transition, and an unchanged state calls none.
    // accept() runs whatever the transition did.
    if (m_statoNuovo != m_statoVecchio) {
        if (m_statoVecchio.isEmpty())
            m_statoNuovo == kSemplice ? MettiBloccoSemplice() : MettiBloccoConChiave();
        else if (m_statoVecchio == kSemplice)
            m_statoNuovo.isEmpty() ? TogliBloccoSemplice() : TraformaBloccoSemplice();
        else
            m_statoNuovo == kSemplice ? TraformaBloccoConChiave() : TogliBloccoConChiave();
    }
    accept();
}

bool TBloccaQForm::ChiaveUtilizzabile()
{
    // Only a key of six characters can be typed again to lift the lock.
    const QString chiave = EditChiave->text();
    if (chiave.size() != kLunghezzaChiave || TuttiUguali(chiave)) {
        NonValida(this);
        return false;
    }
    return true;
}

bool TBloccaQForm::RichiediChiaveAccettata()
{
    if (!m_chiaveAccettata)
        NonValida(this);
    return m_chiaveAccettata;
}

void TBloccaQForm::AppendiBlocco(const QString &Condizione)
{
    TListaCampi::Caricamento caricamento(m_lista);
    // The new row takes the list's next number, the fixed name kBloccata, the lock kind and the
    // given condition.
    m_lista.Appendi({m_lista.ProssimoNumero(), kBloccata, mostra::Blocco, Condizione});
    m_bloccata = true;
}

void TBloccaQForm::MettiBloccoSemplice() { AppendiBlocco(QString()); }

void TBloccaQForm::MettiBloccoConChiave()
{
    if (ChiaveUtilizzabile())
        AppendiBlocco(CriptaChiave(EditChiave->text()));
}

void TBloccaQForm::TogliBloccoSemplice()
{
    // Walks backwards so deleting a row does not shift rows still to be visited; every lock row is
    // removed.
    for (int i = m_lista.Righe() - 1; i >= 0; --i)
        if (m_lista.Riga(i).Mostra == mostra::Blocco)
            m_lista.Elimina(i);
    m_bloccata = false;
}

void TBloccaQForm::TraformaBloccoSemplice()
{
    if (!ChiaveUtilizzabile())
        return;
    TListaCampi::Caricamento caricamento(m_lista);
    const int ultima = m_lista.Righe() - 1;
    // Only a last row that is a simple lock row receives the key's lock text; the flag is set
    // either way.
    if (ultima >= 0 && m_lista.Riga(ultima).Mostra == mostra::Blocco && m_lista.Riga(ultima).Condizione.isEmpty())
        m_lista.ScriviCondizione(ultima, CriptaChiave(EditChiave->text()));
    m_bloccata = true;
}

void TBloccaQForm::TraformaBloccoConChiave()
{
    // Weakening or lifting a keyed lock needs the old key to have been accepted with the button
    // first.
    if (!RichiediChiaveAccettata())
        return;
    TListaCampi::Caricamento caricamento(m_lista);
    const int ultima = m_lista.Righe() - 1;
    if (ultima >= 0 && m_lista.Riga(ultima).Mostra == mostra::Blocco && !m_lista.Riga(ultima).Condizione.isEmpty())
        m_lista.ScriviCondizione(ultima, QString());
    m_bloccata = true;
}

void TBloccaQForm::TogliBloccoConChiave()
{
    if (!RichiediChiaveAccettata())
        return;
    // Only keyed lock rows are removed, walking backwards for the same reason as above.
    for (int i = m_lista.Righe() - 1; i >= 0; --i) {
        const RigaCampo r = m_lista.Riga(i);
        if (r.Mostra == mostra::Blocco && !r.Condizione.isEmpty())
            m_lista.Elimina(i);
    }
    m_bloccata = false;
}

} // namespace melvorn::query
