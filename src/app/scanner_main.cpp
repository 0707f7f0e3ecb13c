// dorvane-scanner: every use of SANE, apart from the program (imaging/Scanner). Some backends read in a
// thread of their own and stop it abruptly (on cancel, at the end of a pass), which can leave the C
// library's allocator or loader locked for good: here that only hangs this process, which the program
// then ends.
//
//   dorvane-scanner liste
//   dorvane-scanner acquerir PERIPHERIQUE [NOM FACULTATIVE BOOLEEN NOMBRE TEXTE]...
//
// Each option set before the scan comes as five arguments: its SANE name, "1" when the device may lack or
// refuse it, and its value as a flag ("0"/"1"), a number and a text; the option's type picks one.
//
// The answer is written on the standard output, one line each, fields separated by a tab (UTF-8):
//   PERIPHERIQUE nom fabricant modele type    a device (liste), then FIN
//   PROGRES n                                 0..100 of the scan, -1 while its height is unknown
//   IMAGE largeur hauteur                     then largeur x hauteur x 3 bytes: the picture, RGB, top-down
//   ANNULEE                                   the scan was cancelled
//   ECHEC message                             what went wrong, as the user reads it
// The standard input ending (the program closing it) asks for the scan to stop.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <poll.h>
#include <sane/sane.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Echec {
    std::string texte;
};

[[noreturn]] void echec(std::string texte) {
    throw Echec{std::move(texte)};
}

std::string statut(SANE_Status s) {
    return sane_strstatus(s);
}

void ecrire(const void* p, std::size_t n) {
    const char* o = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t e = ::write(STDOUT_FILENO, o, n);
        if (e < 0 && errno == EINTR)
            continue;
        if (e <= 0)
            std::_Exit(5); // the program is gone
        o += e;
        n -= static_cast<std::size_t>(e);
    }
}

// One line of the answer; tabs and line ends inside a field become spaces.
void ligne(std::initializer_list<std::string> champs) {
    std::string l;
    for (std::string c : champs) {
        std::replace_if(
            c.begin(), c.end(), [](char x) { return x == '\t' || x == '\n' || x == '\r'; }, ' ');
        if (!l.empty())
            l += '\t';
        l += c;
    }
    l += '\n';
    ecrire(l.data(), l.size());
}

// True once the program asked for the end: its side of the standard input closed (or written to).
bool annulation() {
    static bool demandee = false;
    if (!demandee) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        demandee = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
    }
    return demandee;
}

// The tests' hook: DORVANE_SCANNER_ESSAI, honoured only when set; "arret" stops this process (SIGSTOP)
// before it looks for devices or after its first progress, as a backend hanging for good would leave it.
void essai() {
    const char* e = std::getenv("DORVANE_SCANNER_ESSAI");
    if (e && std::strcmp(e, "arret") == 0)
        std::raise(SIGSTOP);
}

// The threads of this process (the backends' readers among them).
int fils() {
    DIR* d = ::opendir("/proc/self/task");
    if (!d)
        return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        n += e->d_name[0] != '.';
    ::closedir(d);
    return n;
}

// Gives the reading thread a backend started (beyond the `avant` threads there were) up to `ms` to end by
// itself, before the call that stops it abruptly.
void laisserFinirLecteur(int avant, int ms) {
    for (int i = 0; i < ms / 5 && fils() > avant; ++i)
        ::usleep(5000);
}

class Bibliotheque {
public:
    Bibliotheque() {
        SANE_Int version = 0;
        const SANE_Status s = sane_init(&version, nullptr);
        if (s != SANE_STATUS_GOOD)
            echec("La bibliothèque des scanners ne démarre pas : " + statut(s));
    }
    ~Bibliotheque() { sane_exit(); }
    Bibliotheque(const Bibliotheque&) = delete;
    Bibliotheque& operator=(const Bibliotheque&) = delete;
};

// An open device, closed on every way out.
class Appareil {
public:
    explicit Appareil(const char* nom) {
        const SANE_Status s = sane_open(nom, &m_h);
        if (s != SANE_STATUS_GOOD)
            echec(std::string("Le scanner \"") + nom + "\" ne répond pas : " + statut(s));
    }
    ~Appareil() {
        sane_cancel(m_h);
        sane_close(m_h);
    }
    Appareil(const Appareil&) = delete;
    Appareil& operator=(const Appareil&) = delete;
    SANE_Handle h() const { return m_h; }

    SANE_Status demarrer() {
        m_filsAvant = fils();
        return sane_start(m_h);
    }
    int filsAvant() const { return m_filsAvant; }

private:
    SANE_Handle m_h = nullptr;
    int m_filsAvant = 0; // before the pass's start
};

struct Option {
    std::string nom;
    bool facultative = false;
    bool booleen = false;
    double nombre = 0;
    std::string texte;
};

// Options are found by name at each setting: setting one may rebuild the list (the mode brings others).
void appliquer(SANE_Handle h, const Option& o) {
    const SANE_Option_Descriptor* d = nullptr;
    SANE_Int index = 1;
    for (;; ++index) {
        d = sane_get_option_descriptor(h, index);
        if (!d || (d->name && o.nom == d->name))
            break;
    }
    auto refus = [&](const std::string& raison) {
        if (!o.facultative)
            echec("Réglage \"" + o.nom + "\" refusé par le scanner : " + raison);
    };
    if (!d)
        return refus("inconnu");
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return refus("inactif");

    SANE_Word mot = 0;
    std::string texte;
    void* valeur = &mot;
    switch (d->type) {
    case SANE_TYPE_BOOL:
        mot = o.booleen ? SANE_TRUE : SANE_FALSE;
        break;
    case SANE_TYPE_INT:
        mot = static_cast<SANE_Word>(std::lround(o.nombre));
        break;
    case SANE_TYPE_FIXED:
        mot = SANE_FIX(o.nombre);
        break;
    case SANE_TYPE_STRING:
        texte = o.texte.substr(0, static_cast<std::size_t>(std::max(0, d->size - 1)));
        texte.resize(std::max<std::size_t>(static_cast<std::size_t>(std::max(0, d->size)), texte.size() + 1),
                     '\0');
        valeur = texte.data();
        break;
    default:
        return refus("type non pris en charge");
    }
    if (d->type != SANE_TYPE_STRING && d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return refus("valeur multiple");
    SANE_Int info = 0;
    const SANE_Status s = sane_control_option(h, index, SANE_ACTION_SET_VALUE, valeur, &info);
    if (s != SANE_STATUS_GOOD)
        refus(statut(s));
}

// One sample of a row as 0..255. Depth 1: a set bit is black in a grey frame, full intensity in a colour
// one; depth 16: native byte order, the high byte kept.
inline int echantillon(const unsigned char* ligne, int i, int profondeur, bool gris) {
    switch (profondeur) {
    case 1: {
        const bool bit = (ligne[i >> 3] >> (7 - (i & 7))) & 1;
        return bit != gris ? 255 : 0;
    }
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, ligne + 2 * i, sizeof v);
        return v >> 8;
    }
    default:
        return ligne[i];
    }
}

struct Image {
    int largeur = 0;
    int hauteur = 0;
    std::vector<unsigned char> rgb;
};

// The rows of one frame into the picture: all three channels (grey, colour) or one (a colour pass).
void verserTrame(Image& image, const std::vector<unsigned char>& donnees, const SANE_Parameters& p) {
    const int hauteur = static_cast<int>(
        std::min<std::size_t>(image.hauteur, donnees.size() / std::size_t(p.bytes_per_line)));
    const int largeur = std::min(image.largeur, p.pixels_per_line);
    const bool gris = p.format == SANE_FRAME_GRAY;
    int canal = -1;
    if (p.format == SANE_FRAME_RED)
        canal = 0;
    else if (p.format == SANE_FRAME_GREEN)
        canal = 1;
    else if (p.format == SANE_FRAME_BLUE)
        canal = 2;
    for (int y = 0; y < hauteur; ++y) {
        const unsigned char* s = donnees.data() + std::size_t(y) * p.bytes_per_line;
        unsigned char* d = image.rgb.data() + std::size_t(y) * image.largeur * 3;
        for (int x = 0; x < largeur; ++x, d += 3) {
            if (gris) {
                d[0] = d[1] = d[2] = static_cast<unsigned char>(echantillon(s, x, p.depth, true));
            } else if (canal < 0) {
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<unsigned char>(echantillon(s, 3 * x + c, p.depth, false));
            } else {
                d[canal] = static_cast<unsigned char>(echantillon(s, x, p.depth, false));
            }
        }
    }
}

int liste() {
    Bibliotheque bibliotheque;
    essai();
    const SANE_Device** peripheriques = nullptr;
    const SANE_Status s = sane_get_devices(&peripheriques, SANE_FALSE);
    if (s != SANE_STATUS_GOOD)
        echec("La liste des scanners n'a pu être lue : " + statut(s));
    auto texte = [](const char* t) { return std::string(t ? t : ""); };
    for (int i = 0; peripheriques && peripheriques[i]; ++i) {
        const SANE_Device* p = peripheriques[i];
        ligne({"PERIPHERIQUE", texte(p->name), texte(p->vendor), texte(p->model), texte(p->type)});
    }
    ligne({"FIN"});
    return 0;
}

// Acquires the picture; false when cancelled.
//
// Backends that read in a thread of their own stop it abruptly in the read that ends a pass (the one that
// brings its last bytes, or EOF): caught while it ends by itself, inside the C library's allocator or
// loader, the thread leaves their lock taken and this process hangs. When the size of a pass is known,
// the thread is given time to end before the read that may bring its last bytes; the last pass is then
// left open, to be ended by sane_cancel once the picture is handed over.
bool acquerir(Appareil& appareil, const std::vector<Option>& options, Image& image) {
    const SANE_Handle h = appareil.h();
    for (const Option& o : options)
        appliquer(h, o);

    bool arreteUneFois = false;
    int passe = 0;
    int dernierPourcent = -2;
    for (bool derniere = false; !derniere; ++passe) {
        if (annulation())
            return false;
        SANE_Status s = appareil.demarrer();
        if (s == SANE_STATUS_CANCELLED)
            return false;
        if (s != SANE_STATUS_GOOD)
            echec("Le scanner ne démarre pas : " + statut(s));
        SANE_Parameters p{};
        s = sane_get_parameters(h, &p);
        if (s != SANE_STATUS_GOOD)
            echec(statut(s));
        if ((p.depth != 1 && p.depth != 8 && p.depth != 16) || p.bytes_per_line <= 0 ||
            p.pixels_per_line <= 0 || p.format > SANE_FRAME_BLUE)
            echec("Format d'image non pris en charge (profondeur " + std::to_string(p.depth) + ")");
        derniere = p.last_frame;
        // Three one-colour passes share the bar; the first pass gives the picture's size.
        const int passes = (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) ? 1 : 3;
        const long long attendu = p.lines > 0 ? static_cast<long long>(p.lines) * p.bytes_per_line : -1;

        std::vector<unsigned char> donnees;
        if (attendu > 0)
            donnees.reserve(static_cast<std::size_t>(attendu));
        std::vector<unsigned char> tampon(64 * 1024);
        bool attenteFaite = false;
        for (;;) {
            if (annulation())
                return false;
            const long long reste = attendu - static_cast<long long>(donnees.size());
            if (attendu > 0 && reste <= 0 && derniere)
                break;
            if (attendu > 0 && reste <= static_cast<long long>(tampon.size()) && !attenteFaite) {
                laisserFinirLecteur(appareil.filsAvant(), 500);
                attenteFaite = true;
            }
            SANE_Int lu = 0;
            s = sane_read(h, tampon.data(), static_cast<SANE_Int>(tampon.size()), &lu);
            if (s == SANE_STATUS_EOF)
                break;
            if (s == SANE_STATUS_CANCELLED)
                return false;
            if (s != SANE_STATUS_GOOD)
                echec("Le scanner s'est arrêté en cours de lecture : " + statut(s));
            donnees.insert(donnees.end(), tampon.begin(), tampon.begin() + lu);
            const int pourcent =
                attendu > 0
                    ? int((passe % passes * 100 +
                           std::min<long long>(100, static_cast<long long>(donnees.size()) * 100 / attendu)) /
                          passes)
                    : -1;
            if (pourcent != dernierPourcent)
                ligne({"PROGRES", std::to_string(pourcent)});
            dernierPourcent = pourcent;
            if (!arreteUneFois) {
                arreteUneFois = true;
                essai();
            }
        }
        const long long lignes = static_cast<long long>(donnees.size()) / p.bytes_per_line;
        if (image.rgb.empty()) {
            if (lignes == 0)
                echec("Le scanner n'a rendu aucune image.");
            if (lignes > INT_MAX || lignes * p.pixels_per_line * 3 > INT_MAX)
                echec("Image trop grande (" + std::to_string(p.pixels_per_line) + " x " +
                      std::to_string(lignes) + ")");
            image.largeur = p.pixels_per_line;
            image.hauteur = static_cast<int>(lignes);
            image.rgb.assign(std::size_t(lignes) * p.pixels_per_line * 3, 0);
        }
        verserTrame(image, donnees, p);
    }
    ligne({"PROGRES", "100"});
    return true;
}

int acquisition(int argc, char** argv) {
    std::vector<Option> options;
    for (int i = 3; i + 4 < argc; i += 5)
        options.push_back({argv[i], std::strcmp(argv[i + 1], "1") == 0, std::strcmp(argv[i + 2], "1") == 0,
                           std::strtod(argv[i + 3], nullptr), argv[i + 4]});
    // The outcome is written before the device and the library are closed: should closing hang, the
    // program already has it.
    std::unique_ptr<Bibliotheque> bibliotheque;
    std::unique_ptr<Appareil> appareil;
    try {
        bibliotheque = std::make_unique<Bibliotheque>();
        appareil = std::make_unique<Appareil>(argv[2]);
        Image image;
        if (!acquerir(*appareil, options, image)) {
            ligne({"ANNULEE"});
            return 0;
        }
        ligne({"IMAGE", std::to_string(image.largeur), std::to_string(image.hauteur)});
        ecrire(image.rgb.data(), image.rgb.size());
        return 0;
    } catch (const Echec& e) {
        ligne({"ECHEC", e.texte});
    } catch (const std::bad_alloc&) {
        ligne({"ECHEC", "Mémoire insuffisante pour l'image"});
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Not outliving the program that waits for the answer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const bool estListe = argc == 2 && std::strcmp(argv[1], "liste") == 0;
    const bool estAcquisition = argc >= 3 && (argc - 3) % 5 == 0 && std::strcmp(argv[1], "acquerir") == 0;
    if (!estListe && !estAcquisition) {
        std::fputs("usage: dorvane-scanner liste | acquerir PERIPHERIQUE [OPTION...]\n", stderr);
        return 2;
    }
    try {
        return estListe ? liste() : acquisition(argc, argv);
    } catch (const Echec& e) {
        ligne({"ECHEC", e.texte});
    } catch (const std::bad_alloc&) {
        ligne({"ECHEC", "Mémoire insuffisante pour l'image"});
    }
    return 1;
}
