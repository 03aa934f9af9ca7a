#!/usr/bin/env python3
"""Runs the benchmarks and prints ns per sample per channel and the realtime factor of each."""
import json
import subprocess
import sys

binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench/SorvanelBench"
extra = sys.argv[2:]
out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"] + extra,
                     check=True, capture_output=True, text=True).stdout
data = json.loads(out)
print(f"CPU: {data['context'].get('host_name', '?')}, {data['context'].get('num_cpus', '?')} cpus "
      f"at {data['context'].get('mhz_per_cpu', '?')} MHz")
print(f"{'benchmark':60s} {'ns/sample/ch':>13s} {'realtime':>10s}")
for b in data["benchmarks"]:
    ips = b.get("items_per_second")
    if ips:
        ns = 1e9 / ips
        realtime = ips / (b["rate"] * b["channels"])
        name = b['name'] + (f" ({b['label']})" if b.get('label') else "")
        line = f"{name:60s} {ns:13.2f} {realtime:9.0f}x"
        if "core" in b:
            line += f"   {100.0 * b['core']:.1f} % of one core"
        print(line)
    else:
        print(f"{b['name']:60s} {b['real_time']:10.3f} {b['time_unit']}")
