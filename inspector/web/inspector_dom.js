// Small DOM helpers of the inspector panel's sections.

// An element with properties (`attrs`: attributes) and children.
export function el(tag, props, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (key === 'attrs') {
      for (const [name, v] of Object.entries(value)) node.setAttribute(name, v);
    } else {
      node[key] = value;
    }
  }
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}

export function button(label, name, onClick, keyHint) {
  const b = el('button', { type: 'button', textContent: label,
    attrs: { 'aria-label': name, title: keyHint ? `${name} (${keyHint})` : name } });
  b.addEventListener('click', onClick);
  return b;
}

// A section of the panel: a heading, a paragraph about it (with markup) and its body.
export function section(title, about, ...body) {
  return el('section', { className: 'insp-section' }, el('h2', { textContent: title }),
    about ? el('p', { className: 'insp-about', innerHTML: about }) : null, ...body);
}

// A question a learner asks, with its answer.
export function why([question, answer]) {
  return el('p', { className: 'insp-why' }, el('b', { textContent: question }), ' ' + answer);
}

export function pictureCanvas(w, h, label) {
  return el('canvas', { width: w, height: h, attrs: { role: 'img', 'aria-label': label } });
}

export function labelled(labelText, control) {
  return el('label', { className: 'insp-field' }, labelText + ' ', control);
}

// Sets a node's text only when it changed, so a refresh does not relayout the panel; a text
// that changes goes into the node's one text node rather than a new one.
export function setText(node, value) {
  if (node.textContent === value) return;
  const text = node.firstChild;
  if (text !== null && text === node.lastChild && text.nodeType === Node.TEXT_NODE && value !== '') {
    text.data = value;
  } else {
    node.textContent = value;
  }
}

// Shows or hides a node only when that changes (setting `hidden` restyles even when it stays).
export function setHidden(node, hidden) {
  if (node.hidden !== hidden) node.hidden = hidden;
}

// The rows of a table body, refilled in place.
export function fillTable(body, rows) {
  while (body.rows.length > rows.length) body.deleteRow(-1);
  rows.forEach((cells, r) => {
    const row = body.rows[r] || body.insertRow();
    while (row.cells.length > cells.length) row.deleteCell(-1);
    cells.forEach((value, c) => {
      const cell = row.cells[c] || row.insertCell();
      setText(cell, String(value));
    });
  });
}

// A mark over a box of a picture, in percent of the picture's size.
export function placeBox(node, x, y, w, h, boxWidth, boxHeight) {
  Object.assign(node.style, { left: `${100 * x / boxWidth}%`, top: `${100 * y / boxHeight}%`,
    width: `${100 * w / boxWidth}%`, height: `${100 * h / boxHeight}%` });
}

// The cell of a columns x rows picture under a pointer event.
export function cellAt(canvas, event, columns, rows) {
  const box = canvas.getBoundingClientRect();
  const cx = Math.floor((event.clientX - box.left) / box.width * columns);
  const cy = Math.floor((event.clientY - box.top) / box.height * rows);
  return [Math.min(columns - 1, Math.max(0, cx)), Math.min(rows - 1, Math.max(0, cy))];
}

// Palette indices painted through the RGBA colours onto a canvas.
export function paint(image, canvas, indices, colours) {
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < indices.length; ++i) out[i] = colours[indices[i]];
  canvas.getContext('2d').putImageData(image, 0, 0);
}
