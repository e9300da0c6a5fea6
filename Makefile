# Two entry points for a fresh machine:
#   make run   builds and runs the self-check program (prints its verdict only)
#   make test  builds everything and runs all tests
# Both install the Debian packages they need first (apt-get, as root).
# A fuzzing campaign (needs clang; see fuzz/README.md):
#   make fuzz [FUZZ_TIME=seconds per harness] [FUZZ_HARNESSES="csv informe"]

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
LOG        := $(BUILD)/make.log

PACKAGES := cmake g++ make pkg-config binutils ccache libgtest-dev libbenchmark-dev \
            libboost-stacktrace-dev libzxing-dev libqrencode-dev libdmtx-dev \
            nlohmann-json3-dev libpng-dev python3 python3-jsonschema libsqlite3-dev libpq-dev libcsv-dev postgresql libzint-dev \
            libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils chromium libmuparser-dev

MAKEFLAGS += --no-print-directory
.PHONY: run test deps configure build clean fuzz

# Installs whatever is missing; quiet unless something fails.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then echo "missing packages:$$missing (run as root to install)" >&2; exit 1; fi; \
	  mkdir -p $(BUILD); \
	  { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; } > $(BUILD)/apt.log 2>&1 \
	    || { cat $(BUILD)/apt.log >&2; exit 1; }; \
	fi

configure: deps
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > $(LOG) 2>&1 || { cat $(LOG) >&2; exit 1; }

run: configure
	@cmake --build $(BUILD) --target test_contexto_ejecucion -j $(JOBS) >> $(LOG) 2>&1 || { cat $(LOG) >&2; exit 1; }
	@$(BUILD)/tests/test_contexto_ejecucion

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

FUZZ_TIME       ?= 600
FUZZ_HARNESSES  ?=
FUZZ_BUILD      ?= build-fuzz-clang

fuzz:
	@FUZZ_TIME=$(FUZZ_TIME) FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_JOBS=$(JOBS) fuzz/campana.sh $(FUZZ_HARNESSES)

clean:
	rm -rf $(BUILD)
