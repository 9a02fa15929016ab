// Builds and computes, with HyperFormula, the sheet formula_bench uses:
// 100,000 rows of A = n, B = n mod 7, C = A*2+B, and every 100 rows
// D = SUM(C$1:Cn). Prints the build time and the time of a full
// recalculation (forced by changing A1, which every D depends on) in ms.
const { HyperFormula } = require('hyperformula');

const rows = 100000;
const data = [];
for (let n = 1; n <= rows; n++) {
  const row = [n, n % 7, `=A${n}*2+B${n}`];
  if (n % 100 === 0) row.push(`=SUM(C$1:C${n})`);
  data.push(row);
}
let t0 = process.hrtime.bigint();
const hf = HyperFormula.buildFromArray(data, { licenseKey: 'gpl-v3', maxRows: 1048576 });
let t1 = process.hrtime.bigint();
const check = hf.getCellValue({ sheet: 0, col: 3, row: rows - 1 });
// Every C and D depends on A1 ... A100000; changing all A forces a full pass.
const column = [];
for (let n = 1; n <= rows; n++) column.push([n + 1]);
let t2 = process.hrtime.bigint();
hf.setCellContents({ sheet: 0, col: 0, row: 0 }, column);
let t3 = process.hrtime.bigint();
const check2 = hf.getCellValue({ sheet: 0, col: 3, row: rows - 1 });
console.log(JSON.stringify({
  build_ms: Number(t1 - t0) / 1e6,
  recalc_ms: Number(t3 - t2) / 1e6,
  check, check2,
}));
