"""A stand-in for the model API that Claude Code talks to, on 127.0.0.1.

Every prompt gets the streamed answer "**Erledigt.**". A prompt holding
"RUN: <command>" is answered with a Bash tool call of that command instead, so
Claude Code asks for permission in its default mode. /v1/chat/completions
answers the same text in the OpenAI-compatible wire format, as the local
model servers Pi talks to do. Prints the port it listens on, then serves
until it is killed. With QUENMAR_MODEL_API_RECORD set, each request's path,
credentials headers and last user text are appended to that file as one
JSON line.
"""
import json, os, sys, http.server, socketserver, uuid

RECORD = os.environ.get('QUENMAR_MODEL_API_RECORD')

def record(handler, text=None):
    if RECORD:
        line = {'method': handler.command, 'path': handler.path,
                'authorization': handler.headers.get('authorization'), 'x-api-key': handler.headers.get('x-api-key'),
                'text': text}
        with open(RECORD, 'a') as f:
            f.write(json.dumps(line) + '\n')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *a): pass
    def _body(self):
        n = int(self.headers.get('content-length') or 0)
        return self.rfile.read(n) if n else b''
    def do_GET(self):
        record(self)
        body = b'{}'
        self.send_response(200); self.send_header('content-type','application/json'); self.send_header('content-length', str(len(body))); self.end_headers(); self.wfile.write(body)
    def do_HEAD(self):
        self.send_response(200); self.send_header('content-length','0'); self.end_headers()
    def do_POST(self):
        raw = self._body()
        try: req = json.loads(raw or b'{}')
        except Exception: req = {}
        if self.path.rstrip('/').endswith('/chat/completions'):
            return self._chat(req)
        text = '**Erledigt.**'
        model = req.get('model', 'claude-x')
        msgs = req.get('messages') or []
        last = msgs[-1] if msgs else {}
        content = last.get('content')
        blocks = content if isinstance(content, list) else [{'type':'text','text':content or ''}]
        lasttext = ' '.join(b.get('text','') for b in blocks if isinstance(b, dict) and b.get('type')=='text')
        record(self, lasttext)
        if 'count_tokens' in self.path:
            return self._json({'input_tokens': 10})
        has_result = any(isinstance(b, dict) and b.get('type')=='tool_result' for b in blocks)
        if 'RUN:' in lasttext and not has_result and req.get('tools'):
            cmd = lasttext.split('RUN:',1)[1].strip().splitlines()[0]
            return self._stream_tool(model, cmd)
        if not req.get('stream'):
            return self._json({'id':'msg_1','type':'message','role':'assistant','model':model,'content':[{'type':'text','text':text}],'stop_reason':'end_turn','stop_sequence':None,'usage':{'input_tokens':5,'output_tokens':2}})
        events = [
          ('message_start', {'type':'message_start','message':{'id':'msg_'+uuid.uuid4().hex[:8],'type':'message','role':'assistant','model':model,'content':[],'stop_reason':None,'stop_sequence':None,'usage':{'input_tokens':5,'output_tokens':1}}}),
          ('content_block_start', {'type':'content_block_start','index':0,'content_block':{'type':'text','text':''}}),
          ('content_block_delta', {'type':'content_block_delta','index':0,'delta':{'type':'text_delta','text':text}}),
          ('content_block_stop', {'type':'content_block_stop','index':0}),
          ('message_delta', {'type':'message_delta','delta':{'stop_reason':'end_turn','stop_sequence':None},'usage':{'output_tokens':2}}),
          ('message_stop', {'type':'message_stop'}),
        ]
        payload = ''.join(f'event: {e}\ndata: {json.dumps(d)}\n\n' for e, d in events).encode()
        self.send_response(200); self.send_header('content-type','text/event-stream'); self.send_header('content-length', str(len(payload))); self.end_headers(); self.wfile.write(payload)
    def _stream_tool(self, model, cmd):
        events = [
          ('message_start', {'type':'message_start','message':{'id':'msg_'+uuid.uuid4().hex[:8],'type':'message','role':'assistant','model':model,'content':[],'stop_reason':None,'stop_sequence':None,'usage':{'input_tokens':5,'output_tokens':1}}}),
          ('content_block_start', {'type':'content_block_start','index':0,'content_block':{'type':'tool_use','id':'toolu_'+uuid.uuid4().hex[:12],'name':'Bash','input':{}}}),
          ('content_block_delta', {'type':'content_block_delta','index':0,'delta':{'type':'input_json_delta','partial_json':json.dumps({'command':cmd,'description':'Befehl'})}}),
          ('content_block_stop', {'type':'content_block_stop','index':0}),
          ('message_delta', {'type':'message_delta','delta':{'stop_reason':'tool_use','stop_sequence':None},'usage':{'output_tokens':2}}),
          ('message_stop', {'type':'message_stop'}),
        ]
        payload = ''.join(f'event: {e}\ndata: {json.dumps(d)}\n\n' for e, d in events).encode()
        self.send_response(200); self.send_header('content-type','text/event-stream'); self.send_header('content-length', str(len(payload))); self.end_headers(); self.wfile.write(payload)

    def _chat(self, req):
        users = [m for m in (req.get('messages') or []) if m.get('role') == 'user']
        content = users[-1].get('content') if users else ''
        if isinstance(content, list):
            content = ' '.join(b.get('text', '') for b in content if isinstance(b, dict))
        record(self, content or '')
        model = req.get('model', 'local')
        text = '**Erledigt.**'
        if not req.get('stream'):
            return self._json({'id': 'chatcmpl-1', 'object': 'chat.completion', 'created': 0, 'model': model,
                               'choices': [{'index': 0, 'message': {'role': 'assistant', 'content': text}, 'finish_reason': 'stop'}],
                               'usage': {'prompt_tokens': 5, 'completion_tokens': 2, 'total_tokens': 7}})
        base = {'id': 'chatcmpl-' + uuid.uuid4().hex[:8], 'object': 'chat.completion.chunk', 'created': 0, 'model': model}
        chunks = [
          dict(base, choices=[{'index': 0, 'delta': {'role': 'assistant', 'content': text}, 'finish_reason': None}]),
          dict(base, choices=[{'index': 0, 'delta': {}, 'finish_reason': 'stop'}],
               usage={'prompt_tokens': 5, 'completion_tokens': 2, 'total_tokens': 7}),
        ]
        payload = (''.join(f'data: {json.dumps(c)}\n\n' for c in chunks) + 'data: [DONE]\n\n').encode()
        self.send_response(200); self.send_header('content-type','text/event-stream'); self.send_header('content-length', str(len(payload))); self.end_headers(); self.wfile.write(payload)

    def _json(self, obj):
        body = json.dumps(obj).encode()
        self.send_response(200); self.send_header('content-type','application/json'); self.send_header('content-length', str(len(body))); self.end_headers(); self.wfile.write(body)

class S(socketserver.ThreadingMixIn, http.server.HTTPServer): daemon_threads = True
srv = S(('127.0.0.1', int(sys.argv[1]) if len(sys.argv)>1 else 0), Handler)
print(srv.server_address[1], flush=True)
srv.serve_forever()
