#!/usr/bin/env python3
"""Builds the Practice window's song catalogue (resources/catalogue/*.json) from songs.txt.

Each song of songs.txt names the learning paths it belongs to and a difficulty from 1 to 10 that
we judged for its main path. Every path holds exactly 200 songs: a path that has too many loses
the songs for which it is a later choice, one that has too few takes songs whose difficulty suits
it. Songs are ranked within a path by difficulty and then by their order in the file, and the
bands are cut from the ranks with the sizes below.
"""
import json, pathlib, re, sys

here = pathlib.Path(__file__).resolve().parent
out = here.parent.parent / "resources" / "catalogue" / "tonvik_progressive_guitar_song_library_v3_electric_progressive.json"
PATHS = {"r": "riffs", "h": "rhythm", "l": "lead"}
BANDS = ["Starter", "Beginner", "Developing", "Intermediate", "Advanced", "Expert"]
BAND_SIZES = {"riffs": [13, 33, 41, 69, 33, 11], "rhythm": [8, 23, 44, 75, 37, 13], "lead": [6, 8, 19, 33, 58, 76]}
# How much harder a song is on a path other than its main one.
OFFSET = {"riffs": 0.5, "rhythm": 0.0, "lead": 1.5}

def slug(text):
    return re.sub(r"-+", "-", re.sub(r"[^a-z0-9]+", "-", text.lower())).strip("-")

songs = []
for line in (here / "songs.txt").read_text(encoding="utf-8").splitlines():
    if not line or line.startswith("#"):
        continue
    title, artist, paths, difficulty = line.split(";")
    ident = slug(title + "-" + artist)[:55].strip("-")
    songs.append({"id": ident, "title": title, "artist": artist,
                  "paths": [PATHS[p] for p in paths], "difficulty": int(difficulty)})

def level(song, path):
    main = song["paths"][0] == path
    return song["difficulty"] + (0 if main else OFFSET[path])

for path in PATHS.values():
    members = [s for s in songs if path in s["paths"]]
    # Too many: drop the path where it is the last choice of a song with other paths.
    for s in sorted(members, key=lambda s: (-s["paths"].index(path), -len(s["paths"]))):
        if len(members) <= 200:
            break
        if s["paths"].index(path) > 0:
            s["paths"].remove(path)
            members.remove(s)
    for s in sorted(members, key=lambda s: -len(s["paths"])):
        if len(members) <= 200 or len(s["paths"]) < 2:
            break
        s["paths"].remove(path)
        members.remove(s)
    # Too few: songs of other paths join, those nearest in character first (fewest paths).
    for s in sorted(songs, key=lambda s: (len(s["paths"]), s["difficulty"])):
        if len(members) >= 200:
            break
        if path not in s["paths"]:
            s["paths"].append(path)
            members.append(s)
    assert len(members) == 200, (path, len(members))

paths = {}
for path in PATHS.values():
    ranked = sorted((s for s in songs if path in s["paths"]), key=lambda s: (level(s, path), songs.index(s)))
    bands = [band for band, size in zip(BANDS, BAND_SIZES[path]) for _ in range(size)]
    entries = []
    for rank, s in enumerate(ranked, start=1):
        # Relative difficulty rises with the rank from 1 to 100, two decimals.
        relative = round(1 + 99 * (rank - 1) / 199, 2)
        entries.append({"rank": rank, "songId": s["id"], "difficultyBand": bands[rank - 1],
                        "relativeDifficulty": relative})
    paths[path] = entries

catalogue = {
    "schemaVersion": 1,
    "libraryVersion": "3",
    "name": "Tonvik song paths",
    "purpose": "Songs guitar teachers use, in three paths from easiest to hardest.",
    "difficultyNote": "Difficulty is our own judgement of the guitar part on each path.",
    "counts": {"pathEntries": 600, "uniqueSongs": len(songs), "riffs": 200, "rhythm": 200, "lead": 200},
    "songs": [{"id": s["id"], "title": s["title"], "artist": s["artist"], "paths": s["paths"],
               "searchHints": {"youtubeLessonQuery": f'{s["title"]} {s["artist"]} guitar lesson',
                               "youtubePerformanceQuery": f'{s["title"]} {s["artist"]} guitar live',
                               "tabQuery": f'{s["title"]} {s["artist"]} guitar tab'}} for s in songs],
    "paths": paths,
}
ids = [s["id"] for s in songs]
assert len(set(ids)) == len(ids), "duplicate ids"
assert len(songs) == 420, len(songs)
out.parent.mkdir(parents=True, exist_ok=True)
out.write_text(json.dumps(catalogue, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
print(out, len(songs))
