# Quillmere: `make run` starts the program, `make test` runs every test.
# Both install missing Debian packages and build first.

BUILD ?= build
DATA_DIR := $(if $(QUILLMERE_DATA_DIR),$(QUILLMERE_DATA_DIR),$(if $(XDG_DATA_HOME),$(XDG_DATA_HOME),$(HOME)/.local/share)/quillmere)
SQLCMD := $(BUILD)/tools/quillmere-sqlcmd

.PHONY: all deps configure build test run sample-db bench fuzz clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600

# Creates the embedded sample database Quillmere when it does not exist yet.
sample-db: build
	@if ! ls "$(DATA_DIR)" 2>/dev/null | grep -qix 'quillmere.db'; then \
	  echo "Creating the sample database in $(DATA_DIR)"; \
	  $(SQLCMD) -S "(embedded)" -b -Q "CREATE DATABASE Quillmere" && \
	  $(SQLCMD) -S "(embedded)" -d Quillmere -b -i db/schema.sql,db/sample-data.sql > /dev/null || \
	  { rm -f "$(DATA_DIR)/Quillmere.db"; exit 1; }; \
	fi

run: sample-db
	$(BUILD)/app/quillmere

# `make fuzz FUZZ_TIME=600` runs the engine's fuzz target for that many seconds
# (clang, libFuzzer, ASan + UBSan) at the lowest priority. Findings go to
# $(FUZZ_BUILD)/findings; minimised, they belong in tests/fuzz/reproducers.
# Timeouts are written down but do not stop the run: T-SQL has endless loops
# (`while 1=1 ...`) that a server runs forever too.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 300
FUZZ_JOBS ?= 1
fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DQUILLMERE_FUZZ=ON \
	  -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_BENCH=OFF
	nice -n 10 cmake --build $(FUZZ_BUILD) --target quillmere_fuzz -j2
	python3 tests/fuzz/make_corpus.py $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/findings
	nice -n 19 $(FUZZ_BUILD)/tests/fuzz/quillmere_fuzz -max_total_time=$(FUZZ_TIME) -fork=$(FUZZ_JOBS) \
	  -ignore_timeouts=1 -timeout=20 -rss_limit_mb=3072 -max_len=8192 -print_final_stats=1 \
	  -dict=tests/fuzz/tsql.dict -artifact_prefix=$(FUZZ_BUILD)/findings/ \
	  $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/seeds

bench: build
	$(BUILD)/bench/quillmere-bench

clean:
	rm -rf $(BUILD)
