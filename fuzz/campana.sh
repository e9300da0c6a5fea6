#!/bin/sh
# A fuzzing campaign: configures the clang fuzz build, builds the harnesses,
# runs each one in turn for a fixed time from an empty work folder with its
# dictionary, merges old and new inputs into a small fuzz/corpus/<harness> and prints,
# per harness, executions, time and findings (crash-, timeout-, oom- and
# leak- files, left in the harness's work folder).
#
# Usage: fuzz/campana.sh [HARNESS...]     (default: every harness)
# Environment: FUZZ_TIME    seconds per harness (600)
#              FUZZ_BUILD   build folder (build-fuzz-clang)
#              FUZZ_JOBS    build jobs (2)
# Exits 1 when a harness left a finding, 2 when the build failed.
set -u
cd "$(dirname "$0")/.." || exit 2
raiz=$(pwd)
tiempo=${FUZZ_TIME:-600}
build=${FUZZ_BUILD:-build-fuzz-clang}
case $build in /*) ;; *) build=$raiz/$build ;; esac
todos="valores barcode barcode_opciones funciones formula script csv jsonl informe diagnostico"
arneses=${*:-$todos}

for h in $arneses; do
    case " $todos " in *" $h "*) ;; *) echo "campana: unknown harness \"$h\" (known: $todos)" >&2; exit 2 ;; esac
done
command -v clang++ > /dev/null || { echo "campana: clang++ is needed for the fuzz build" >&2; exit 2; }

mkdir -p "$build"
echo "campana: configuring and building in $build"
if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DOVRIN_FUZZ=ON -DOVRIN_BUILD_BENCH=OFF > "$build/campana-cmake.log" 2>&1 ||
   ! cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target $(for h in $arneses; do printf 'fuzz_%s ' "$h"; done) \
        >> "$build/campana-cmake.log" 2>&1; then
    tail -n 30 "$build/campana-cmake.log" >&2
    exit 2
fi

diccionario() {
    case $1 in
        formula) echo "$raiz/fuzz/formula.dict" ;;
        script) echo "$raiz/fuzz/script.dict" ;;
        informe | diagnostico) echo "$raiz/fuzz/definicion.dict" ;;
        barcode | barcode_opciones) echo "$raiz/fuzz/barcode.dict" ;;
    esac
}

resumen=""
hallazgos=0
for h in $arneses; do
    trabajo=$build/campana/$h
    rm -rf "$trabajo"
    mkdir -p "$trabajo/nuevo"
    dict=$(diccionario "$h")
    regresion=$raiz/fuzz/regresion/$h
    [ -d "$regresion" ] || regresion=
    echo "campana: $h for ${tiempo}s (log: $trabajo/fuzz.log)"
    inicio=$(date +%s)
    # The work folder is the current one: LoadFile and the like find nothing
    # of the tree's there.
    (cd "$trabajo" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        nice -n 10 "$build/fuzz/fuzz_$h" -timeout=5 -rss_limit_mb=2048 -max_total_time="$tiempo" \
        -print_final_stats=1 -artifact_prefix="$trabajo/" ${dict:+-dict="$dict"} \
        nuevo "$raiz/fuzz/corpus/$h" ${regresion:+"$regresion"} > fuzz.log 2>&1)
    segundos=$(($(date +%s) - inicio))
    ejecuciones=$(sed -n 's/^stat::number_of_executed_units: *//p' "$trabajo/fuzz.log" | tail -n 1)
    # The corpus becomes the fewest inputs, old and new, that still reach
    # every edge either reached. Counting hit counts too would keep many
    # more inputs for little gain, and the corpus is replayed by the tests.
    rm -rf "$trabajo/fusion" && mkdir "$trabajo/fusion"
    if (cd "$trabajo" && "$build/fuzz/fuzz_$h" -merge=1 -use_counters=0 -timeout=5 -rss_limit_mb=2048 \
            fusion "$raiz/fuzz/corpus/$h" nuevo > merge.log 2>&1) && [ -n "$(ls "$trabajo/fusion")" ]; then
        rm -rf "$raiz/fuzz/corpus/$h" && mv "$trabajo/fusion" "$raiz/fuzz/corpus/$h"
    else
        echo "campana: merging $h failed, corpus left as it was (see $trabajo/merge.log)" >&2
    fi
    encontrados=$(find "$trabajo" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | sort)
    n=0
    [ -n "$encontrados" ] && n=$(printf '%s\n' "$encontrados" | wc -l)
    hallazgos=$((hallazgos + n))
    resumen="$resumen$(printf '%-18s %12s %7ss %4s' "$h" "${ejecuciones:-?}" "$segundos" "$n")
"
    [ -n "$encontrados" ] && resumen="$resumen$(printf '%s\n' "$encontrados" | sed 's/^/    /')
"
done

printf '\n%-18s %12s %8s %4s\n' harness executions time findings
printf '%s' "$resumen"
[ "$hallazgos" -eq 0 ] || exit 1
