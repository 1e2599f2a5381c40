# make run  - installs what is missing, builds, starts the launcher
# make test - installs what is missing, builds, runs every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps web native build run test clean

all: build

deps:
	@bash scripts/install-deps.sh

web: deps
	npm run build --workspace launcher/web/app
	npm run build --workspace tools/editor/web/app
	npm run build --workspace tools/apitest/web/app

native: web
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: native

run: build
	$(BUILD_DIR)/launcher/native/larkspurtool

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
