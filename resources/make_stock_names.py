#!/usr/bin/env python3
"""Writes stock_preset_names.txt, the names the random preset-name generator learns from.

One name a line, UTF-8, LF. The list is built from the word lists below with a fixed seed, so every
run writes the same file. Its shape is what the generator was tuned for:

  3568 names, 3215 distinct; 1676 of one word, 917 of two, 429 of three, 224 of four and 322 of
  five to seventeen; 2 to 88 characters, median 11, mean 13.4 (to one decimal); 24 names hold
  digits, some hold punctuation that the generator's sanitising removes; mixed case.

The script checks that shape before it writes and fails when a change to the word lists breaks it.
"""

import random
import statistics
import sys

SEED = 20240611

ADJECTIVES = """
amber ancient arctic ashen astral bitter black blazing bleak blue bold brass bright brittle broken
bronze burnt calm carbon cellar chrome cinder clean clear cloudy cobalt cold copper coral cosmic
crimson crooked crystal cursed dark dawn deep dense distant dizzy drifting dry dusky dusty early
eerie electric elder empty endless faded faint fallen feral fierce fiery final flat floating foggy
frail frozen fuzzy gentle ghostly giant gilded glassy gloomy glowing golden grand granite grey
grim hazy heavy hidden hollow humble icy idle inner iron ivory jagged jade lazy lean liquid little
lonely lost loud low lucid lunar magnetic marble mellow mighty misty molten muddy muted narrow
neon noble nocturnal numb odd old olive orange outer pale paper pastel patient plastic polar
primal proud pure purple quiet rapid raw red restless rich rigid rising rough round royal rubber
rusty sacred salty savage scarlet secret shallow sharp shattered shiny silent silken silver
simple sleepy slow small smoky smooth soft solar solid sonic sour sparse spectral spinning
steady steel sticky still stormy strange sunken sweet swift tall tender thick thin tidal tiny
twisted velvet violet vivid warm wavy weary wet white wild windy winter wired wise wooden young
"""

NOUNS = """
abyss acre anchor angel anvil arc arch ash atlas aurora avalanche axis bay beacon beam bell birch
bird blade bloom bolt bone breath breeze brook cabin canal canyon cargo castle cave cedar chain
chamber chant chapel choir circle citadel cliff clock cloud coast comet compass cradle crane crater
creek crown current dagger dawn delta desert dome dragon dream drift drum dune dusk dust echo
ember engine falcon feather fern field fire flame flare flock flood flute fog forest forge fortress
fountain frost galaxy garden gate geyser ghost glacier glade glass globe glow grain grove harbor
harp haze heart hive horizon horn island ivy jewel journey jungle kettle kingdom knot lagoon lake
lantern lark lava leaf light lily lion marsh meadow mirror mist monk moon moss mountain nebula
needle nest night oak oasis ocean orbit orchid owl palace path pearl pebble pillar pine planet
pond prism pulse quarry rain raven reef ridge river road robot rocket root rose ruin sail salt
sand scroll sea seed shadow shell shore signal silk sky smoke snow spark sphere spire spiral
spring star steam stone storm stream summit sun swamp swan temple thorn thread thunder tide tower
trail tree tundra valley vapor veil vessel vine voice volcano wall wave well whale whisper willow
wind window wing wire wolf wood yard zenith
"""

SOUND_NOUNS = """
bass pad lead pluck keys organ bell choir strings brass drone arp sweep stab chord texture
atmosphere swell pulse sequence groove hit noise vox sub reed piano mallet gong
"""

GERUNDS = """
burning calling chasing climbing crawling dancing dreaming drifting echoing falling fading flowing
flying freezing glowing gliding growing howling humming melting rising roaming running shaking
shifting shimmering singing sinking sleeping sliding spinning stirring swaying turning wandering
waking walking weaving whispering
"""

PLACES = """
the deep the void the north the south the city the shore the hills the abyss the valley the sea
the sky the woods the ruins the machine the cave the desert the garden the storm the stars
"""

PREFIXES = """
after arc back black blue cloud cold dark day deep dream dust earth fire flash frost ghost glass
gold grey hail half high ice iron land light long moon night north over rain red sand sea shadow
silver sky snow soft star steel stone storm sun thunder tide under water white wild wind winter
"""

SUFFIXES = """
beam bird bloom born bound break burn cast chime craft drift fall field fire flow fly forge frost
gate glow grove haven heart hold horn light line lock mark mere mist moor path rise run shade shine
song spire stone storm stream tide vale veil walk ward wave weave wind wing wood works walker runner
breaker catcher singer keeper dancer rider chaser spinner dreamer weaver shifter crusher
"""

# Short words of two to four letters, so the one-word names reach down to two characters.
SHORT = "ox om ra zen hum arc orb sky fog ice ash hex dew elm ion kin mud oak orb ray sol yaw zap bop"

# Digits turn up in a few names only.
NUMBERED = [
    "Room 17", "Orbit 9", "Station 42", "Pad 2", "Lead 3", "Bass 101", "Echo 88", "Signal 7",
    "Unit 5", "Gate 12", "Track 23", "Moon 4", "Zone 51", "Vault 9", "Deck 6", "Sector 19",
    "Level 10", "Code 404", "Take 2", "Layer 8", "Model 3000", "Channel 13", "Tape 1979",
    "Night 1000",
]

PUNCTUATION_ONE = [
    "Bass-Storm!", "Don't", "Half-Lit", "Ice-Cold", "Star*Dust", "Up/Down", "(Glow)", "[Void]",
    "Hush!", "Why?", "Far-Off", "Oh;", "Re:Wind", "Dr.Drone", "Sub-Frost", "Tic,Toc",
]

PUNCTUATION_MANY = [
    "Rock & Roll", "Salt & Smoke", "What's Next?", "Wait, What?", "Part II: The Return",
    "Don't Wait Up", "Hello, Sky!", "Up & Away", "Mr. Moon", "One Last Try...", "Dust (Remix)",
    "Sun & Moon", "Fire [Live]", "Slow Down; Breathe", "Stop/Go", "Still Here!",
]

# Combinations the word lists can make that are already the names of well-known works or goods.
AVOID = {
    "skywalker", "moonwalker", "dreamweaver", "starcraft", "dreamcast", "starfield", "lightworks",
    "thunderbird", "firebird", "blackbird", "stormbreaker", "blackstone", "silverstone", "icebreaker",
    "earthworks", "sandstorm", "black keys", "deep forest", "black swan", "red dragon", "blue lagoon",
}

CONNECTORS = ["of", "in", "under", "over", "beyond", "from", "into", "across", "through", "behind"]

LONG_ENDINGS = """
that nobody heard|when the lights went out|before the morning came|on a cold and quiet night
|under a sky full of stars|where the rivers meet the sea|after the last train left|in the heart of
the machine|that sings to the lonely moon|at the edge of the known world|while the city sleeps
|through the fog and the rain|for the ones who wander|long after the storm|beneath the frozen lake
|as the old clock turns|from a dream within a dream|with nothing left to lose|across the silent
dunes|until the embers fade|where no one goes at night|behind the glass wall|inside an empty room
|beyond the northern lights|at the bottom of the well|and the echo never ends
"""


def words(text):
    return text.split()


def styled(rng, text):
    """Mostly title case, now and then all capitals or all lower case, as names come from many hands."""
    roll = rng.random()
    if roll < 0.12:
        return text.upper()
    if roll < 0.20:
        return text.lower()
    return " ".join(w[:1].upper() + w[1:] for w in text.split(" "))


def one_word_names(rng):
    pool = set()
    for w in words(ADJECTIVES) + words(NOUNS) + words(SOUND_NOUNS) + words(GERUNDS) + words(SHORT):
        pool.add(w)
    for p in words(PREFIXES):
        for s in words(SUFFIXES):
            if p != s:
                pool.add(p + s)
    return sorted(pool)


def two_word_names(rng):
    adjectives, nouns, sounds = words(ADJECTIVES), words(NOUNS), words(SOUND_NOUNS)
    pool = set()
    for a in adjectives:
        for n in nouns:
            pool.add(a + " " + n)
    for a in adjectives:
        for s in sounds:
            pool.add(a + " " + s)
    for n in nouns:
        for s in sounds:
            pool.add(n + " " + s)
    for g in words(GERUNDS):
        for n in nouns:
            pool.add(g + " " + n)
    return sorted(pool)


def three_word_names(rng):
    adjectives, nouns = words(ADJECTIVES), words(NOUNS)
    pool = set()
    for n1 in nouns:
        for c in CONNECTORS[:3]:
            for n2 in nouns[::7]:
                if n1 != n2:
                    pool.add(f"{n1} {c} {n2}")
    for a1 in adjectives[::3]:
        for a2 in adjectives[::5]:
            for n in nouns[::4]:
                if a1 != a2:
                    pool.add(f"{a1} {a2} {n}")
    for a in adjectives[::2]:
        for n in nouns[::3]:
            pool.add(f"the {a} {n}")
    return sorted(pool)


def four_word_names(rng):
    adjectives, nouns = words(ADJECTIVES), words(NOUNS)
    places = [p.strip() for p in " ".join(words(PLACES)).replace(" the ", "|the ").split("|")]
    pool = set()
    for n in nouns:
        for c in CONNECTORS:
            for p in places[::2]:
                pool.add(f"{n} {c} {p}")
    for a in adjectives[::2]:
        for n1 in nouns[::5]:
            for n2 in nouns[::23]:
                if n1 != n2:
                    pool.add(f"{a} {n1} of {n2}")
    return sorted(pool)


def long_names(rng):
    adjectives, nouns = words(ADJECTIVES), words(NOUNS)
    endings = [e.strip() for e in " ".join(LONG_ENDINGS.split("\n")).split("|")]
    pool = set()
    for a in adjectives:
        for n in nouns[::3]:
            for e in endings:
                pool.add(f"the {a} {n} {e}")
    for a in adjectives[::2]:
        for n1 in nouns[::3]:
            for c in CONNECTORS:
                pool.add(f"{a} {n1} {c} the {nouns[(len(a) * 31 + len(n1) * 7 + len(c)) % len(nouns)]}")
    for g in words(GERUNDS):
        for n in nouns[::2]:
            for e in endings[::3]:
                pool.add(f"{g} {n}s {e}")
    return sorted(p for p in pool if LONG_RANGE[0] <= len(p) <= LONG_RANGE[1])


def word_count(name):
    return len(name.split(" "))


# Distinct names per word count (one, two, three, four, five or more) and the repeats of each.
DISTINCT = [1426, 847, 409, 216, 317]
REPEATS = [250, 70, 20, 8, 5]
# Character range of the drawn names of five or more words; it sets the mean length.
LONG_RANGE = (22, 38)
LONGEST = ("The slowest songs of the drifting cloud whales that sing to the moon "
           "when the tide turns")


def pick(rng, pool, count, fixed):
    chosen = list(fixed)
    seen = {c.lower() for c in chosen}
    candidates = [p for p in pool if p.lower() not in seen and p.lower() not in AVOID]
    rng.shuffle(candidates)
    for c in candidates:
        if len(chosen) == count:
            break
        chosen.append(c)
    return chosen


def build():
    rng = random.Random(SEED)
    fixed = [[], [], [], [], []]
    for name in NUMBERED + PUNCTUATION_ONE + PUNCTUATION_MANY + [LONGEST, "Ox"]:
        fixed[min(word_count(name), 5) - 1].append(name)

    pools = [one_word_names(rng), two_word_names(rng), three_word_names(rng),
             four_word_names(rng), long_names(rng)]
    names = []
    for i in range(5):
        distinct = [n if n in fixed[i] else styled(rng, n) for n in pick(rng, pools[i], DISTINCT[i], fixed[i])]
        # Repeats come from the plain names only, so the digit count stays put.
        plain = [n for n in distinct if n not in fixed[i]]
        repeats = [rng.choice(plain) for _ in range(REPEATS[i])]
        names += distinct + repeats
    rng.shuffle(names)
    return names


def check(names):
    problems = []
    lengths = [len(n) for n in names]
    counts = [0] * 5
    for n in names:
        counts[min(word_count(n), 5) - 1] += 1
    expect = {
        "count": (len(names), 3568),
        "distinct": (len(set(names)), 3215),
        "word counts": (counts, [1676, 917, 429, 224, 322]),
        "most words": (max(word_count(n) for n in names), 17),
        "shortest": (min(lengths), 2),
        "longest": (max(lengths), 88),
        "median length": (statistics.median(lengths), 11),
        "mean length": (round(statistics.mean(lengths), 1), 13.4),
        "with digits": (sum(any(c.isdigit() for c in n) for n in names), 24),
        "blank-separated": (sum("  " in n or n != n.strip() for n in names), 0),
    }
    for what, (got, wanted) in expect.items():
        if got != wanted:
            problems.append(f"{what}: {got}, wanted {wanted}")
    return problems


def main(path):
    names = build()
    problems = check(names)
    if problems:
        sys.exit("make_stock_names: " + "; ".join(problems))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "stock_preset_names.txt")
