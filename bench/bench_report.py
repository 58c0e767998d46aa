"""Turns the benchmark's measurements into one Markdown table: each figure as
median (min-max, n runs), and the ratio of Polvane's median to its peer's."""

import statistics


def spread(values, unit="", digits=2):
    values = [round(v, digits) + 0.0 for v in values if v is not None]  # + 0.0: no "-0"
    if not values:
        return "n/a"
    fmt = f"{{:.{digits}f}}"
    med = fmt.format(statistics.median(values))
    if len(values) == 1:
        return f"{med}{unit} (n 1)"
    return f"{med}{unit} ({fmt.format(min(values))}-{fmt.format(max(values))}, n {len(values)})"


def ratio(ours, theirs, label):
    ours = [v for v in ours if v is not None]
    theirs = [v for v in theirs if v is not None]
    if not ours or not theirs or statistics.median(theirs) == 0:
        return f"{label} n/a"
    return f"{statistics.median(ours) / statistics.median(theirs):.2f}x {label}"


def field(runs, key, scale=1.0):
    return [r[key] * scale for r in runs if r.get(key) is not None]


def peer_field(runs, key, scale=1.0):
    return [r["peer"][key] * scale for r in runs if "peer" in r and r["peer"].get(key) is not None]


def cutecom_field(runs, key, scale=1.0):
    return [r["cutecom"][key] * scale for r in runs if "cutecom" in r]


def exact_count(runs, peer=False):
    got = [(r["peer"] if peer else r)["exact"] for r in runs if not peer or "peer" in r]
    return f"{sum(got)}/{len(got)} exact"


def table(results):
    rows = []
    add = rows.append
    sizes = results["sizes"]
    paced = results["text-57600"] + results["random-57600"] + results["text-4800"]
    captures = [r for _, r in results["exact"]] + results["unpaced"] + paced

    for rate, run in results["exact"]:
        name = f"{rate}" if rate else "unpaced"
        add((f"byte-exact, every byte value (1 KiB), {name}", "sha256 equal" if run["exact"] else "DIFFERS", "-"))
    add(("byte-exact, all captures of this run", exact_count(captures), "picocom " + exact_count(paced, True)))

    rates = field(results["unpaced"], "rate_bps")
    add((f"unpaced bytes/s ({sizes['unpaced']} KiB)", spread(rates, "", 0),
         ratio(rates, [16000], "of 16 000 B/s")))

    for key, what in (("text-57600", f"CPU s per MiB, text log at 57600 ({sizes['57600']} KiB)"),
                      ("random-57600", f"CPU s per MiB, random bytes at 57600 ({sizes['57600']} KiB)"),
                      ("text-4800", f"CPU s per MiB, text log at 4800 ({sizes['4800']} KiB)")):
        ours, theirs = field(results[key], "cpu_per_mib"), peer_field(results[key], "cpu_per_mib")
        other = f"picocom {spread(theirs, '', 3)}: {ratio(ours, theirs, 'picocom')}"
        cute = cutecom_field(results[key], "cpu_per_mib")
        if cute:
            other += f"; CuteCom {spread(cute, '', 3)}: {ratio(ours, cute, 'CuteCom')}"
        add((what, spread(ours, "", 3), other))

    mb = 1 / 1000.0
    rss = field(paced, "rss_kib", mb)
    peer = results["peer_rss"]
    add(("peak RSS during a capture (MB)", spread(rss, "", 1),
         "; ".join([f"picocom {spread(peer_field(paced, 'rss_kib', mb), '', 1)}: "
                    f"{ratio(rss, peer_field(paced, 'rss_kib', mb), 'picocom')}",
                    f"gtkterm (port dropped) {peer['gtkterm'] * mb:.1f}: {ratio(rss, [peer['gtkterm'] * mb], 'gtkterm')}",
                    f"CuteCom capturing {spread(cutecom_field(paced, 'rss_kib', mb), '', 1)}: "
                    f"{ratio(rss, cutecom_field(paced, 'rss_kib', mb), 'CuteCom')}"])))
    add(("peak RSS before Receive (MB)", spread(field(paced, "rss_before_kib", mb), "", 1), "-"))

    ms = 1000.0
    launch = results["launch"]
    ours = [t * ms for t in launch["Polvane"]]
    add(("launch -> window mapped (ms)", spread(ours, "", 0),
         "; ".join(f"{k} {spread([t * ms for t in launch[k]], '', 0)}: "
                   f"{ratio(ours, [t * ms for t in launch[k]], k)}" for k in ("gtkterm", "CuteCom"))))

    with_peer = [r for r in paced if "peer" in r]
    for key, what in (("to_complete", "last byte -> file complete (ms)"),
                      ("to_closed", "last byte -> file closed (ms)"),
                      ("to_released", "last byte -> port released (ms)")):
        ours = field(with_peer, key, ms)
        theirs = peer_field(with_peer, key, ms)
        if not theirs:
            other = "-"
        elif statistics.median(theirs) < 10:  # a ratio to next to nothing says nothing
            other = (f"picocom {spread(theirs, '', 0)}: "
                     f"+{statistics.median(ours) - statistics.median(theirs):.0f} ms")
        else:
            other = f"picocom --exit-after 1080 {spread(theirs, '', 0)}: {ratio(ours, theirs, 'picocom')}"
        add((what, spread(ours, "", 0), other))

    idle = [share for share, _ in results["idle"]]
    pct = 100.0

    def shares(key):
        return [s[key] * pct for s in idle]

    add(("CPU share at rest, window open (%)", spread(shares("Polvane at rest"), "", 3),
         f"gtkterm {spread(shares('gtkterm at rest'), '', 3)}; CuteCom {spread(shares('CuteCom at rest'), '', 3)}"))
    add(("CPU share awaiting on a silent line (%)", spread(shares("Polvane awaiting"), "", 3),
         f"picocom {spread(shares('picocom awaiting'), '', 3)}"))
    add(("CPU share after the device vanished (%)", spread(shares("Polvane vanished"), "", 3), "-"))

    out = []
    goals = goal_lines(results, paced, rss, peer)
    if results.get("label"):
        out.append(f"Measured on {results['label']}, {results['elapsed'] / 60:.1f} min in all.\n")
    out.append("| figure | Polvane | peer in the same run |")
    out.append("|---|---|---|")
    out += [f"| {a} | {b} | {c} |" for a, b, c in rows]
    out.append("\nGoals of the tuning, from this run's medians:")
    out += [f"- {line}" for line in goals]
    notes = results["idle"][0][1] if results["idle"] else {}
    for key, names in notes.items():
        out.append(f"\n{key}: windows open during the measurement: {', '.join(names) or 'none'}")
    out.append(f"\ngtkterm held the port: {peer.get('gtkterm held port')}; "
               f"CuteCom held the port: {peer.get('CuteCom held port')}")
    return "\n".join(out)


def goal_lines(results, paced, rss, peer):
    """The targets the tuning aims at, each met or not, with its figure."""
    med = statistics.median
    lines = []

    def verdict(ok):
        return "met" if ok else "NOT met"

    cute_best = min((med(cutecom_field(results[k], "cpu_per_mib")) for k in ("text-57600", "random-57600")
                     if cutecom_field(results[k], "cpu_per_mib")), default=None)
    for key, what in (("text-57600", "text at 57600"), ("random-57600", "random bytes at 57600"),
                      ("text-4800", "text at 4800")):
        ours = med(field(results[key], "cpu_per_mib"))
        pico = med(peer_field(results[key], "cpu_per_mib"))
        ok = ours <= 3 * pico and (cute_best is None or ours < cute_best)
        best = f", CuteCom's best {cute_best:.2f}" if cute_best is not None else ""
        lines.append(f"CPU per MiB, {what}, at most 3x picocom's and below CuteCom's best: "
                     f"{verdict(ok)} ({ours:.2f} s = {ours / pico:.1f}x picocom{best})")
    lines.append(f"peak RSS during a capture at most gtkterm's: {verdict(med(rss) <= peer['gtkterm'] / 1000.0)} "
                 f"({med(rss):.1f} MB against {peer['gtkterm'] / 1000.0:.1f} MB)")
    exact = all(r["exact"] for _, r in results["exact"]) and all(r["exact"] for r in results["unpaced"] + paced)
    lines.append(f"byte-exact files: {verdict(exact)}")
    rate = med(field(results["unpaced"], "rate_bps"))
    lines.append(f"unpaced throughput at least 99 % of 16 000 B/s: {verdict(rate >= 0.99 * 16000)} "
                 f"({rate / 160:.1f} %)")
    released = med(field([r for r in paced if "peer" in r], "to_released"))
    lines.append(f"last byte -> port released as the time-outs give (about 1.29 s): "
                 f"{verdict(1.2 <= released <= 1.4)} ({released:.3f} s)")
    return lines
