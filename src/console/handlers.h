// Every command handler the dispatch table names. A handler reads
// commandLine, commandParameters, the value list and collect mode, acts on
// the target and prints through the writers.
#pragma once

using Handler = void (*)();

// console/
void handleNothing();  // RESET and EM: accepted, nothing happens
void handleCls();
void handleInclude();
void handleList();
void handleDefine();
void handleMacro();
void handlePut();
void handleRemove();
void handleSymbol();
void handleHelp();
void handleMemory();
void handleRes();      // knows the stores of the shell: macros, history, symbols

// target/
void handleRegisters();  // R and REGS
void handleRbank();
void handlePsw();
void handleAcc();
void handleIe();         // IE, SP and B
void handleSfr();        // IP, TCON, TMOD, SCON, SBUF, PCON
void handleDptr();       // DPTR, DPL, DPH
void handlePc();
void handleTimer();      // T0, T1, TL0, TH0, TL1, TH1
void handlePort();       // P0..P3
void handleTime();
void handleIbyte();
void handlePause();

// exec/
void handleGo();         // GO, STEP and S
void handleNext();
void handleFinish();
void handleUntil();
void handleBreak();      // BREAK and BR...
void handleTrace();      // TRACE and ECHO
void handleView();

// dasm/
void handleDasm();

// asm/
void handleAsm();

// memory/
void handleCdump();
void handleDdump();
void handlePbyte();
void handleXbyte();
void handleFill();

// pod/
void handleBaud();
void handleMap();
void handleTest();
void handlePin();

// files/
void handleLoad();       // LOAD and XLOAD (register digit 0 or 1)
void handleLoadd();
void handleSave();
void handleCheck();
void handleDir();
void handleChdir();
void handleColor();
