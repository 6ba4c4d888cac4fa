"""The sets and the sums of bench/text_check.sh.

  text_check_sets.py manifests PROMPTS.tsv WORK
      writes WORK/{plain,right,swapped,changed}.manifest from the prompts
      (name<TAB>text lines) and their takes in WORK/takes/
  text_check_sets.py report WORK JOBS PLAIN_US RIGHT_US CHECK_LINE
      prints the rates and the cost from WORK/*.json (adlib verify)
"""
import json
import math
import os
import random
import re
import sys


def escaped(text):
    return text.replace("\\", "\\x5C")


def write_manifest(path, takes, texts):
    with open(path, "w") as out:
        for number, (take, text) in enumerate(zip(takes, texts), start=1):
            out.write(f"{number}\tp{number}\t{take}\t\ttext={escaped(text)}\n")


def one_word_changed(text, vocabulary, rng):
    words = text.split()
    places = [i for i, word in enumerate(words) if re.sub(r"[^A-Za-z']", "", word)]
    if not places:
        return text
    place = rng.choice(places)
    old = re.sub(r"[^A-Za-z']", "", words[place]).lower()
    choices = [word for word in vocabulary if word != old]
    words[place] = rng.choice(choices)
    return " ".join(words)


def manifests(prompts_path, work):
    names, texts = [], []
    with open(prompts_path) as prompts:
        for line in prompts:
            name, text = line.rstrip("\n").split("\t", 1)
            names.append(name)
            texts.append(text)
    takes = [os.path.join(work, "takes", name.replace("/", "_") + ".wav") for name in names]
    vocabulary = sorted({re.sub(r"[^a-z']", "", w.lower()) for t in texts for w in t.split()} - {""})
    vocabulary = [word for word in vocabulary if len(word) >= 3]
    rng = random.Random(25)
    write_manifest(os.path.join(work, "plain.manifest"), takes, texts)
    write_manifest(os.path.join(work, "right.manifest"), takes, texts)
    write_manifest(os.path.join(work, "swapped.manifest"), takes, texts[1:] + texts[:1])
    write_manifest(os.path.join(work, "changed.manifest"), takes,
                   [one_word_changed(text, vocabulary, rng) for text in texts])


def load(work, name):
    with open(os.path.join(work, name + ".json")) as f:
        return json.load(f)["items"]


def score_of(item):
    return item["score"] if item["aligned"] and item["score"] is not None else -math.inf


def equal_error(right, wrong):
    """The equal-error rate of the score and the threshold at it."""
    best = (2.0, 0.0)
    for threshold in sorted(set(right + wrong)):
        if threshold == -math.inf:
            continue
        false_alarms = sum(s < threshold for s in right) / len(right)
        misses = sum(s >= threshold for s in wrong) / len(wrong)
        gap = abs(false_alarms - misses)
        if gap < best[0]:
            best = (gap, threshold, (false_alarms + misses) / 2)
    return best[2], best[1]


def report(work, jobs, plain_us, right_us, check_line):
    """PLAIN_TIME and RIGHT_TIME: "wall user system" seconds of the builds."""
    sets = {name: load(work, name) for name in ("right", "swapped", "changed")}
    # Only takes that all three sets checked count (not narrowband, no
    # word the dictionary lacks).
    checked = [all(sets[name][i]["decision"] in ("matches", "may not match") for name in sets)
               for i in range(len(sets["right"]))]
    picked = {name: [item for item, keep in zip(items, checked) if keep] for name, items in sets.items()}
    not_checked = {}
    for item in sets["right"]:
        if item["decision"] == "not checked":
            reason = "narrowband" if item["reason"] == "narrowband" else (
                "a word the dictionary lacks" if "does not know" in item["reason"] else item["reason"])
            not_checked[reason] = not_checked.get(reason, 0) + 1
    seconds = 0.0
    for item in sets["right"]:
        path = os.path.join(work, "right", item["fileName"])
        if os.path.exists(path):
            seconds += (os.path.getsize(path) - 44) / 32000.0
    threshold = json.load(open(os.path.join(work, "right.json")))["threshold"]
    right = [score_of(item) for item in picked["right"]]
    print(f"{len(sets['right'])} prompts, {seconds:.0f} s of speech; {len(right)} checked in all three sets", end="")
    if not_checked:
        print(" (not checked: " + ", ".join(f"{n} {why}" for why, n in sorted(not_checked.items())) + ")", end="")
    print("\n")
    print(f"{'wrong text':<22} {'equal-error rate':>16} {'at score':>9}   {'flagged at ' + format(threshold, '.2f'):>18}")
    flagged_right = sum(item["decision"] == "may not match" for item in picked["right"]) / len(picked["right"])
    for name, label in (("swapped", "another prompt's take"), ("changed", "one word changed")):
        wrong = [score_of(item) for item in picked[name]]
        rate, at = equal_error(right, wrong)
        flagged = sum(item["decision"] == "may not match" for item in picked[name]) / len(picked[name])
        print(f"{label:<22} {rate * 100:>15.1f}% {at:>9.2f}   {flagged * 100:>17.1f}%")
    print(f"{'right text':<22} {'':>16} {'':>9}   {flagged_right * 100:>17.1f}%  (false alarms)")
    sounds_like = sum(item["soundsLike"] is not None for item in picked["swapped"]) / len(picked["swapped"])
    print(f"\nanother prompt's take named (\"sounds like\"): {sounds_like * 100:.1f}%")

    match = re.search(r"checked the texts of (\d+) takes? in ([0-9.]+) s", check_line)
    takes, check_s = (int(match.group(1)), float(match.group(2))) if match else (0, 0.0)
    plain_wall, plain_user, plain_system = (float(x) for x in plain_us.split())
    right_wall, right_user, right_system = (float(x) for x in right_us.split())
    cpu = (right_user + right_system) - (plain_user + plain_system)
    print(f"\ncost, {jobs} workers on {os.cpu_count()} cores:")
    print(f"  {'':<38} {'wall':>8} {'processor':>10}")
    print(f"  {'first build without the text check':<38} {plain_wall:>7.2f}s {plain_user + plain_system:>9.2f}s")
    print(f"  {'first build with it':<38} {right_wall:>7.2f}s {right_user + right_system:>9.2f}s")
    print(f"  {'the text check':<38} {check_s:>7.2f}s {cpu:>9.2f}s   {takes} takes, {seconds:.0f} s of speech")
    if seconds > 0 and takes:
        per_second = cpu / seconds
        print(f"  processor time per second of speech    {per_second * 1000:.1f} ms; per take {cpu / takes * 1000:.0f} ms")
        scaled = per_second * 500 * 3.5 / 15
        print(f"  500 takes of 3.5 s on 15 idle cores    {scaled:.2f} s  (goal: at most 5 s)")


if __name__ == "__main__":
    if sys.argv[1] == "manifests":
        manifests(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "report":
        report(*sys.argv[2:7])
    else:
        sys.exit(__doc__)
