/*
 * Shows the advanced-action menu of a query and hands the chosen action back through a string the
 * caller owns. Each action button calls Scegli with its word and a list of refusal checks built
 * from the flags given to the constructor. The first check that holds shows its warning and keeps
 * the dialog open. If none holds, the word is written through the reference and the dialog ends
 * with code 1. The string is cleared at construction, so leaving any other way returns it empty.
 */
#include "query/ElabAvanForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Messages.h"
#include "query/CostruzioneDialoghi.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

// m_azione is bound to the caller's QString, which must outlive the dialog because every button
// writes through it.
TElabAvanForm::TElabAvanForm(QWidget *Owner, int LivelloSuccessiva, bool Successiva, bool Affiancata,
                             bool Bloccata, QString &Azione, const QString &Ditta)
    : QDialog(Owner), m_livello(LivelloSuccessiva), m_successiva(Successiva), m_affiancata(Affiancata),
      m_bloccata(Bloccata), m_azione(Azione)
{
    setObjectName(QStringLiteral("ElabAvanForm"));
    setWindowTitle(QStringLiteral("Elaborazioni avanzate - Ditta: ") + Ditta);
    // Clearing here means the close box, which never reaches Scegli, still leaves the caller an
    // empty action.
    m_azione.clear();

    auto pulsante = Pulsante;
    QPushButton *campi = pulsante(this, "ButtonCampiVisibili", "&Campi visibili");
    QPushButton *blocca = pulsante(this, "ButtonBloccaQuery", "&Blocca Query");
    auto *unione = new QGroupBox(QStringLiteral("Affiancamento tramite UNION"), this);
    unione->setObjectName(QStringLiteral("GroupBoxUnione"));
    QPushButton *aggiungi = pulsante(unione, "ButtonAggiungiAffiancata", "&Aggiungi query affiancata");
    QPushButton *togli = pulsante(unione, "ButtonTogliAffiancata", "&Togli query affiancata");
    QPushButton *precedente = pulsante(this, "ButtonPassaPrecedente", "Passa a query &precedente");
    QPushButton *successiva = pulsante(this, "ButtonPassaSuccessiva", "Passa a query &successiva");
    QPushButton *elimina = pulsante(this, "ButtonEliminaSuccessiva", "&Elimina query successiva");
    QPushButton *chiudi = pulsante(this, "ButtonChiudi", "Ch&iudi");

    auto *gruppo = new QVBoxLayout(unione);
    gruppo->addWidget(aggiungi);
    gruppo->addWidget(togli);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(campi);
    layout->addWidget(blocca);
    layout->addWidget(unione);
    layout->addWidget(precedente);
    layout->addWidget(successiva);
    layout->addWidget(elimina);
    layout->addSpacing(8);
    layout->addWidget(chiudi);

    // Checks are tried in list order, so a query that is both locked and successive gets only the
    // "bloccata" message.
    connect(campi, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("CampiVisibili"),
               {{m_bloccata, "Attenzione: operazione non possibile, la Query è bloccata!"},
                {m_successiva, "Attenzione: operazione non possibile, la Query è successiva!"}});
    });
    connect(blocca, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("BloccaQuery"),
               {{m_affiancata, "Attenzione: operazione non possibile, la Query è affiancata!"}});
    });
    connect(aggiungi, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("QueryAffiancata"),
               {{!m_bloccata, "Attenzione: operazione non possibile, la Query deve essere bloccata!"}});
    });
    connect(togli, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("TogliQueryAffiancata"),
               {{!m_affiancata,
                 "Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!"}});
    });
    // Both checks must fail for the move to go through: a successive query with LivelloSuccessiva
    // 0 still gets "nessuna query precedente".
    connect(precedente, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("PassaPrecedente"),
               {{!m_successiva, "Attenzione: operazione non possibile, la Query non è successiva!"},
                {m_livello == 0, "Attenzione: operazione non possibile, nessuna query precedente!"}});
    });
    // An empty list means this action is never refused.
    connect(successiva, &QPushButton::clicked, this, [this] { Scegli(QStringLiteral("PassaSuccessiva"), {}); });
    connect(elimina, &QPushButton::clicked, this, [this] {
        Scegli(QStringLiteral("EliminaSuccessiva"),
               {{!m_successiva, "Attenzione: operazione non possibile, nessuna query successiva presente!"},
                {m_livello == 0, "Attenzione: operazione non possibile, query iniziale!"},
                {m_bloccata, "Attenzione: operazione non possibile, query bloccata!"}});
    });
    // Code 0 differs from the 1 of an accepted action, so the caller can tell closing from
    // choosing.
    connect(chiudi, &QPushButton::clicked, this, [this] {
        m_azione.clear();
        done(0);
    });
    dialogs::CentraSulDesktop(this);
}

// Returns at the first refusal that holds, so only one warning is ever shown per click. Only when
// every check is false is Parola stored and the dialog closed with 1.
void TElabAvanForm::Scegli(const QString &Parola, std::initializer_list<std::pair<bool, const char *>> Rifiuti)
{
    for (const auto &[rifiutata, messaggio] : Rifiuti) {
        if (rifiutata) {
            m_azione.clear();
            // The messages are UTF-8 literals with accented letters such as "è", hence fromUtf8.
            messages::warning(QString::fromUtf8(messaggio), {}, this);
            return;
        }
    }
    m_azione = Parola;
    done(1);
}

} // namespace melvorn::query
